# The Windows building blocks of src/win.
orvani_add_test(win_test SOURCES win_test.cpp LIBS shell32)
# The scope that turns libxml2's messages into debug records.
orvani_add_test(xmlerrors_test SOURCES xmlerrors_test.cpp LIBS LibXml2::LibXml2)
# The lock owners of src/win on real threads.
orvani_add_test(winlock_test SOURCES winlock_test.cpp)
