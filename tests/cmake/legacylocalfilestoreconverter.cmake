# The migration of the old configuration store; the written store is read back with libxml2.
orvani_add_test(legacylocalfilestoreconverter_test SOURCES legacylocalfilestoreconverter_test.cpp
  LIBS LibXml2::LibXml2)
orvani_add_test_helper(legacy_store_child SOURCES helpers/legacy_store_child.cpp LIBS OrvaniUtils::OrvaniUtils WIDE_MAIN FOR legacylocalfilestoreconverter_test)
