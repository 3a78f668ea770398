include(GoogleTest)

# qz_add_test(NAME [QT] [LABELS label...] SOURCES src... LIBS lib...): one
# GoogleTest program whose tests CTest runs one per process, headless. QT gives
# it a QApplication and the worker-to-dialog calls (tests/support/qt_test_env.h),
# and QTest's input events. LABELS marks its tests: "threaded" ones also run
# under ThreadSanitizer; pty, fork and sysfs mark those that need what only
# Linux has, and tracker those that need a tracker on a COM port.
function(qz_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QZ_BUILD_DIR="${PROJECT_BINARY_DIR}" QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ARG_QT)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets Qt6::Test GTest::gtest)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/screenshots)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} qzplatform GTest::gtest)
  endif()
  # Built for another system, the tests are listed when ctest starts, not
  # after the build, so that they are listed in the wine session it runs in.
  set(discovery)
  if(CMAKE_CROSSCOMPILING)
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} ${discovery}
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120
    DISCOVERY_TIMEOUT 30)
  # The discovery's PROPERTIES cannot carry a list (every label after the first
  # would be lost), so the labels are set on the discovered tests by a script
  # CTest reads after the discovery's own.
  if(ARG_LABELS)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${script}
      "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
