# The file family: folders, file helpers, file types, MIME types, HTML image sources, UI log.
orvani_add_test(fileutils_test SOURCES fileutils_test.cpp)
add_executable(fileutils_child helpers/fileutils_child.cpp)
target_link_libraries(fileutils_child PRIVATE OrvaniUtils orvani_warnings)
target_link_options(fileutils_child PRIVATE -municode)
add_dependencies(fileutils_test fileutils_child)
orvani_add_test(mimeutils_test SOURCES mimeutils_test.cpp INTERNAL)
orvani_add_test(htmlimgutils_test SOURCES htmlimgutils_test.cpp)
