# orvani_read_exported_names(<objdump> <dll> <variable>): the sorted names of a DLL's export
# table, read from `objdump -p`.
function(orvani_read_exported_names objdump dll variable)
  execute_process(COMMAND ${objdump} -p ${dll} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${objdump} -p ${dll} failed")
  endif()
  # The export table's name pointers: one "[ordinal] name" line each.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(exported "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND exported "${name}")
  endforeach()
  list(SORT exported)
  set(${variable} "${exported}" PARENT_SCOPE)
endfunction()
