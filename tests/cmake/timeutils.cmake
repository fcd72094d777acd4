# The time family, in a time zone of the test's choosing (Wine reads TZ at process start).
orvani_add_test(timeutils_test SOURCES timeutils_test.cpp ENV TZ=Europe/Berlin)
