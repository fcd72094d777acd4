# The migration of the old configuration store; the written store is read back with libxml2.
orvani_add_test(legacylocalfilestoreconverter_test SOURCES legacylocalfilestoreconverter_test.cpp
  LIBS LibXml2::LibXml2)
add_executable(legacy_store_child helpers/legacy_store_child.cpp)
target_link_libraries(legacy_store_child PRIVATE OrvaniUtils::OrvaniUtils orvani_platform orvani_warnings)
target_link_options(legacy_store_child PRIVATE -municode)
add_dependencies(legacylocalfilestoreconverter_test legacy_store_child)
