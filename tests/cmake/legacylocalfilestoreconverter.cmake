# The migration of the old configuration store; the written store is read back with libxml2.
orvani_add_test(legacylocalfilestoreconverter_test SOURCES legacylocalfilestoreconverter_test.cpp
  LIBS LibXml2::LibXml2)
