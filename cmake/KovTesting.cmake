# kov_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; each test case is registered with CTest.
function(kov_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KOV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                             KOV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  kov_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOV_MIDI_OUT=null")
endfunction()
