# MIME lookups against a plain map of the same table (the library's objects, for the table).
add_executable(files_bench ${CMAKE_CURRENT_LIST_DIR}/../files_bench.cpp)
target_link_libraries(files_bench PRIVATE orvaniutils_internal orvani_platform orvani_warnings)
# The HTML image functions on a chat message and on hostile documents, beside plain libxml2.
add_executable(htmlimg_bench ${CMAKE_CURRENT_LIST_DIR}/../htmlimg_bench.cpp)
target_link_libraries(htmlimg_bench PRIVATE OrvaniUtils::OrvaniUtils LibXml2::LibXml2 orvani_win orvani_platform orvani_warnings)
