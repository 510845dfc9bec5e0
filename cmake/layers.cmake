# zulk_layer(TARGET PREFIX)
# Gives the library TARGET, made in the current folder, an include root of its own that holds
# only this folder's headers, as PREFIX/NAME.h ("pc/video.h", "rtl/console/console_lib.h").
# Code reaches a layer's headers only by linking the layer, so an include the wrong way (a
# lower layer reaching up, a program reaching past DOS into a host) fails to build. Headers
# named *_internal.h stay private to their folder. Generated headers can be put into the root
# given back in TARGET_INCLUDE_ROOT.
function(zulk_layer target prefix)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER headers EXCLUDE REGEX "_internal\\.h$")
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME name)
    file(CREATE_LINK ${header} ${root}/${prefix}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
  set(${target}_INCLUDE_ROOT ${root}/${prefix} PARENT_SCOPE)
endfunction()
