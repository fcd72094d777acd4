# The C interface: one table of cases (capi/cases.h) through the C++ interface, through the
# header-only C++ layer in a program that links only OrvaniUtils.lib, and through a C client
# built for the MSVC ABI with clang-cl and lld-link.
orvani_add_test(capi_cxx_table_test SOURCES capi/cxx_table_test.cpp LOCK dispatcher_window)
orvani_add_test(capi_c_layer_test SOURCES capi/cxx_table_test.cpp C_INTERFACE LOCK dispatcher_window)
target_compile_definitions(capi_c_layer_test PRIVATE ORVANI_THROUGH_C_LAYER)
