# zulk_screen_assets(TARGET NAMESPACE ns SCREENS name=file[:mutable] ...)
# Compiles screen files of assets/ into a static library of byte arrays in namespace `ns`.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The asset compilers run with -B, so that they leave no __pycache__ in the source tree.
set(zulk_python ${Python3_EXECUTABLE} -B)
function(zulk_screen_assets target)
  cmake_parse_arguments(ARG "" "NAMESPACE" "SCREENS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}.cpp)
  set(deps)
  set(entries)
  foreach(entry ${ARG_SCREENS})
    string(REGEX REPLACE "^[^=]+=([^:]+).*$" "\\1" file ${entry})
    string(REGEX REPLACE "^([^=]+=)([^:]+)(.*)$" "\\1${CMAKE_SOURCE_DIR}/\\2\\3" abs ${entry})
    list(APPEND deps ${CMAKE_SOURCE_DIR}/${file})
    list(APPEND entries ${abs})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${zulk_python} ${CMAKE_SOURCE_DIR}/tools/screen2cpp.py ${out} ${ARG_NAMESPACE} ${entries}
    DEPENDS ${deps} ${CMAKE_SOURCE_DIR}/tools/screen2cpp.py
    COMMENT "Compiling screen assets for ${target}")
  add_library(${target} STATIC ${out})
endfunction()
