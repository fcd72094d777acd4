# The text family and the framework's Base64.
orvani_add_test(textutils_test SOURCES textutils_test.cpp)
# The host fuzzing build's converter, checked against the code-page functions it stands in for.
orvani_add_test(portableutf_test SOURCES portableutf_test.cpp)
target_include_directories(portableutf_test PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/host)
orvani_add_test(base64_test SOURCES base64_test.cpp INTERNAL)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.escape_jid COMMAND orvani-tool escape-jid "john doe's@example.com")
set_tests_properties(orvani_tool.escape_jid PROPERTIES PASS_REGULAR_EXPRESSION "^john\\\\20doe\\\\27s@example.com")
