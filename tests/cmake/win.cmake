# The Windows building blocks of src/shared/win.
orvani_add_test(win_test SOURCES win_test.cpp LIBS shell32 ws2_32)
# The library's own scope that turns libxml2's messages into debug records: not a shared
# owner, so the test names the library's private root.
orvani_add_test(xmlerrors_test SOURCES xmlerrors_test.cpp LIBS LibXml2::LibXml2)
target_include_directories(xmlerrors_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
# The lock owners of src/shared/win on real threads.
orvani_add_test(winlock_test SOURCES winlock_test.cpp)
