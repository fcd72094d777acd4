# The library's log through the logging service, and the logging service stand-in itself.
orvani_add_test(logging_test SOURCES logging_test.cpp INTERNAL)
orvani_add_test(dmqlogger_test SOURCES dmqlogger_test.cpp)
