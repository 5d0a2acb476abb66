# Shared helpers for the subsystem libraries, their tests and benchmarks.

set(GRAVIX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Headers most translation units include; precompiled once per target.
set(GRAVIX_PCH_HEADERS <algorithm> <cmath> <cstdint> <cstring> <memory> <string> <vector>
    <QByteArray> <QString>)

# gravix_add_library(<target> [GUI] [DEPENDS <targets>...])
# One static library from the *.cpp files of the calling folder (not its sub-folders).
function(gravix_add_library target)
  cmake_parse_arguments(ARG "GUI" "" "DEPENDS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources AND NOT ARG_SOURCES)
    # A folder still waiting for its first source file.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE Qt6::Core ${ARG_DEPENDS})
    return()
  endif()
  add_library(${target} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${GRAVIX_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_DEPENDS})
  if(ARG_GUI)
    target_link_libraries(${target} PUBLIC Qt6::Widgets)
  endif()
  target_precompile_headers(${target} PRIVATE ${GRAVIX_PCH_HEADERS})
endfunction()

# gravix_add_test(<target> [GUI] [XVFB] DEPENDS <libs>... [TIMEOUT <s>])
# One GoogleTest executable from the *.cpp files of the calling folder; each TEST becomes
# a CTest test. GUI tests run on the offscreen platform, OpenGL ones under the X server.
function(gravix_add_test target)
  cmake_parse_arguments(ARG "GUI;XVFB" "TIMEOUT" "DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return() # no tests written yet
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE ${GRAVIX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      GRAVIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      GRAVIX_SHIPPED_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  target_precompile_headers(${target} PRIVATE ${GRAVIX_PCH_HEADERS} <gtest/gtest.h>)
  # gtest_discover_tests splits list-valued properties, so the environment holds one entry;
  # the locale comes from the ctest caller (scripts/gravix.sh).
  set(env "GRAVIX_TEST=1")
  if(ARG_GUI AND NOT ARG_XVFB)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      NO_PRETTY_VALUES
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}" LABELS "${target}")
endfunction()

# gravix_add_benchmark(<target> DEPENDS <libs>...)
function(gravix_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${GRAVIX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
