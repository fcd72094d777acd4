# The framework's threads and the executor.
orvani_add_test(thread_test SOURCES thread_test.cpp INTERNAL)
orvani_add_test_helper(thread_child SOURCES helpers/thread_child.cpp LIBS orvaniutils_internal FOR thread_test)
orvani_add_test(executor_test SOURCES executor_test.cpp)
