# Start-up and short-text speed: replaceAll and the one-pass escaping tables against the rules
# they stand for.
orvani_add_test(replacements_test SOURCES replacements_test.cpp INTERNAL)
