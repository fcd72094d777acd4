# The command-line family: secure strings, the option parser and the hand-off between
# instances (with a helper program that plays first and second instance).
orvani_add_test(securestring_test SOURCES securestring_test.cpp INTERNAL LIBS OpenSSL::Crypto orvani_secure_string_key)
orvani_add_test(wincommandlineparser_test SOURCES wincommandlineparser_test.cpp)
orvani_add_test(commandlinehelper_test SOURCES commandlinehelper_test.cpp INTERNAL
                LOCK commandline_window dispatcher_window)
