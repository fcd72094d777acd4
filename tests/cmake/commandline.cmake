# The command-line family: secure strings, the option parser and the hand-off between
# instances (with a helper program that plays first and second instance).
orvani_add_test(securestring_test SOURCES securestring_test.cpp INTERNAL LIBS OpenSSL::Crypto orvani_secure_string_key)
orvani_add_test(wincommandlineparser_test SOURCES wincommandlineparser_test.cpp)
# The hand-off tests make the process-wide command-line window and a dispatcher window, so
# they hold the dispatcher's lock, which also keeps them apart from each other.
orvani_add_test(commandlinehelper_test SOURCES commandlinehelper_test.cpp INTERNAL LOCK dispatcher_window)

# First and second instance are two processes of one helper program.
orvani_add_test_helper(commandline_instance SOURCES helpers/commandline_instance.cpp LIBS OrvaniUtils::OrvaniUtils orvani_win WIDE_MAIN)
# The first instance also makes a dispatcher window, which the dispatcher's tests look for.
orvani_add_test(commandlinehandoff_test SOURCES commandlinehandoff_test.cpp LIBS orvani_win LOCK dispatcher_window)
add_dependencies(commandlinehandoff_test commandline_instance desktop_intruder)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.parse_options COMMAND orvani-tool parse-options "app.exe /b:2 /a \"x y\" /b:3")
set_tests_properties(orvani_tool.parse_options PROPERTIES PASS_REGULAR_EXPRESSION "^/a=x y\r?\n/b=2\r?\n$")
add_test(NAME orvani_tool.cmdline_value COMMAND orvani-tool cmdline-value "app.exe /OPT \"two words\"" /opt)
set_tests_properties(orvani_tool.cmdline_value PROPERTIES PASS_REGULAR_EXPRESSION "^two words\r?\n$")
add_test(NAME orvani_tool.extract_parameter COMMAND orvani-tool extract-parameter "  -uri tel:+1 555 0100" -uri)
set_tests_properties(orvani_tool.extract_parameter PROPERTIES PASS_REGULAR_EXPRESSION "^2 tel:\\+1 555 0100\r?\n$")
