# The file family: folders, file helpers, file types, MIME types, HTML image sources, UI log.
orvani_add_test(fileutils_test SOURCES fileutils_test.cpp)
orvani_add_test_helper(fileutils_child SOURCES helpers/fileutils_child.cpp LIBS OrvaniUtils::OrvaniUtils WIDE_MAIN FOR fileutils_test)
orvani_add_test(mimeutils_test SOURCES mimeutils_test.cpp INTERNAL)
# Wine shows the Unix root as drive Z:, so the test reads the exported header where it lies.
target_compile_definitions(mimeutils_test PRIVATE
  ORVANI_MIMEUTILS_HEADER="Z:${PROJECT_SOURCE_DIR}/include/orvaniutils/mimeutils.h")
orvani_add_test(htmlimgutils_test SOURCES htmlimgutils_test.cpp)
orvani_add_test(attributescan_test SOURCES attributescan_test.cpp INTERNAL LIBS LibXml2::LibXml2)
orvani_add_test(uilog_test SOURCES uilog_test.cpp)
orvani_add_test_helper(uilog_child SOURCES helpers/uilog_child.cpp LIBS OrvaniUtils::OrvaniUtils WIDE_MAIN FOR uilog_test)

# The command-line tool, run as a user would.
add_test(NAME orvani_tool.classify COMMAND orvani-tool classify photo.JPG a.PS1)
set_tests_properties(orvani_tool.classify PROPERTIES PASS_REGULAR_EXPRESSION
  "photo.JPG: type=Image mime=image/jpeg image=yes open=yes\r?\na.PS1: type=Unknown mime=text/plain image=no open=no")
add_test(NAME orvani_tool.folders COMMAND orvani-tool folders)
set_tests_properties(orvani_tool.folders PROPERTIES
  ENVIRONMENT "ORVANI_USER_ROAMING_DIR=C:\\ToolRoam;ORVANI_USER_LOCAL_DIR=C:\\ToolLocal"
  PASS_REGULAR_EXPRESSION "config: C:\\\\ToolRoam\\\\Zenlo\\\\Vuvezoz Eviveviruvirod\\\\Orvani\\\\DMQ\\\\Config\\\\\r?\n")
add_test(NAME orvani_tool.history_file COMMAND orvani-tool history-file CON)
set_tests_properties(orvani_tool.history_file PROPERTIES
  ENVIRONMENT "ORVANI_USER_LOCAL_DIR=C:\\ToolLocal"
  PASS_REGULAR_EXPRESSION "History\\\\%43ON.db")
