# cmake -DNM=nm -DMODULE=window.so -DOUTPUT=exports.list -P dynamic_list.cmake
# Writes the linker's dynamic list (--dynamic-list) for a program that loads MODULE: every
# symbol of the layers below the programs (namespaces pc, dos, rtl, host) in MODULE's dynamic
# table, so that the program exports those it has.
# They are the functions MODULE leaves undefined, and what both define, each of which must be
# the program's one copy: inline variables (the machine) and their guards, type infos.
execute_process(COMMAND ${NM} -D --format=posix ${MODULE} OUTPUT_VARIABLE table
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(list "{\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]*(2pc|3dos|3rtl|4host)[0-9][^ ]*) ")
    string(APPEND list "  ${CMAKE_MATCH_1};\n")
  endif()
endforeach()
string(APPEND list "};\n")
# Rewritten only when it changes, so that the programs are linked again only then.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${list}")
