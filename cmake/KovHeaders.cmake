# Each library gets an include root of its own that holds only its own
# headers, as links under the folder name the code includes them by
# ("song/song.h"). A file that includes a header of a library its target does
# not link fails to build instead of finding the header in the source tree.
#
#   kov_own_headers(target folder [folder ...] [HEADERS name.h ...])
#
# Without HEADERS every header of the folders is the target's; with it only
# the ones listed, from the one folder given (for two targets sharing one). New headers are picked up
# when CMake runs again, which the build does by itself for a new file found
# by the glob.
function(kov_own_headers target)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    if(ARG_HEADERS)
      list(TRANSFORM ARG_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE headers)
    else()
      file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
