# kov_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each test case is registered with CTest.
function(kov_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KOV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                             KOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  kov_target_defaults(${name})
  # Each test's environment, set once the tests are discovered: given to
  # gtest_discover_tests the list would come apart into properties of its
  # own. The soundfont levels go to a cache of the build's own.
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${env_file}"
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT\n"
       "    \"QT_QPA_PLATFORM=offscreen;KOV_MIDI_OUT=null;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache\")\n"
       "endforeach()\n")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
