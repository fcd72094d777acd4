# The Windows building blocks of src/win.
orvani_add_test(win_test SOURCES win_test.cpp LIBS shell32)
