set(GRAVIX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Headers most translation units include; precompiled once per target when unity builds are off.
set(GRAVIX_PCH_HEADERS <algorithm> <cmath> <cstdint> <cstring> <memory> <string> <vector>
    <QByteArray> <QString>)

# Unity builds compile each library and test program in a few large translation units: the
# Qt, standard and project headers are parsed once per batch instead of once per file, which
# is most of what a fresh CI build pays. A precompiled header per target would cost more than
# it saves; the libraries share one per kind (headless, widgets), as the test programs do.
option(GRAVIX_UNITY_BUILD "Compile in batches of source files (faster clean builds)" ON)
set(GRAVIX_UNITY_BATCH 12 CACHE STRING "Source files per unity batch")

# The standard and Qt headers still make a third of each library batch's parsing; one shared
# precompiled header takes 1.2-1.7 s off every batch for about 9 s built once per kind.
# GCC only: clang refuses a header built with other sanitizer or coverage flags instead of
# falling back to parsing.
set(GRAVIX_LIB_PCH_HEADERS <algorithm> <array> <atomic> <cmath> <cstddef> <cstdint> <cstring>
    <functional> <limits> <list> <map> <memory> <numbers> <optional> <set> <string> <string_view>
    <unordered_map> <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QString> <QStringList>)
set(GRAVIX_LIB_GUI_PCH_HEADERS ${GRAVIX_LIB_PCH_HEADERS}
    <QCheckBox> <QDialog> <QGridLayout> <QLabel> <QLineEdit> <QPushButton> <QRadioButton>
    <QVBoxLayout> <QWidget>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT GRAVIX_FUZZ)
  set(gravix_lib_pch_default ON)
else()
  set(gravix_lib_pch_default OFF)
endif()
option(GRAVIX_LIB_PCH "Share one precompiled header among the libraries of a kind" ${gravix_lib_pch_default})

# gravix_reuse_pch(<target> <donor> <options> <qt targets> <headers>...)
# A donor object library compiles the header once with the flags and definitions of the
# targets that reuse it; with other flags GCC ignores the header (-Winvalid-pch warns) and
# parses the sources as before.
function(gravix_reuse_pch target donor options qt)
  if(NOT TARGET ${donor})
    set(stub ${CMAKE_BINARY_DIR}/${donor}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Compiles a shared precompiled header.\n")
    add_library(${donor} OBJECT ${stub})
    target_compile_options(${donor} PRIVATE ${GRAVIX_WARNINGS} ${options})
    target_compile_definitions(${donor} PUBLIC QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)
    target_link_libraries(${donor} PUBLIC ${qt})
    set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${donor} PRIVATE ${ARGN})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  # AUTOMOC adds one source a target for the moc output of its Q_OBJECT classes. Where no source
  # declares one that file is empty, and loading the shared header would be all it compiles (1-2 s
  # a target); where some do, the header saves more than it costs. A class added later only
  # compiles its moc output without the header until the next configure.
  get_target_property(sources ${target} SOURCES)
  set(declares_moc_classes FALSE)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(EXISTS ${source})
      file(STRINGS ${source} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(hits)
        set(declares_moc_classes TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(NOT declares_moc_classes)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

function(gravix_compile_fast target)
  if(GRAVIX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GRAVIX_UNITY_BATCH})
    # Every source is an included file of its batch, so GCC takes file-local fixtures and
    # helpers for types declared in a header and warns about each class derived from them.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  elseif(ARGN)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# gravix_sanitize_unoptimised(<target>)
# Under the sanitizers luabind's class registrations take a minute and more a batch to optimise,
# twice what they take unoptimised, while the script tests pass through them in moments: such
# glue keeps every check and skips the optimiser. GCC refuses the shared precompiled header,
# built optimised, for such code (and warns), so it goes without.
function(gravix_sanitize_unoptimised target)
  if(GRAVIX_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# gravix_keep_all_members(<static library>)
# Lua binding modules add themselves to the registry from static objects that no other code refers
# to, so a plain link would drop them silently.  Whatever links such a library takes all of its
# members.  One option token per library: CMake removes repeated link options.
function(gravix_keep_all_members target)
  target_link_options(${target} INTERFACE
      "LINKER:--whole-archive,$<TARGET_FILE:${target}>,--no-whole-archive")
endfunction()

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
  gravix_compile_fast(${target} ${GRAVIX_PCH_HEADERS})
  if(GRAVIX_UNITY_BUILD AND GRAVIX_LIB_PCH)
    if(ARG_GUI)
      gravix_reuse_pch(${target} gravix_lib_gui_pch "" "Qt6::Core;Qt6::Widgets" ${GRAVIX_LIB_GUI_PCH_HEADERS})
    else()
      gravix_reuse_pch(${target} gravix_lib_pch "" Qt6::Core ${GRAVIX_LIB_PCH_HEADERS})
    endif()
  endif()
endfunction()

# How CTest runs the GoogleTest programs. One CTest test per case gives the clearest report,
# but every case then pays a process start (tens of milliseconds for a headless program, about a
# tenth of a second for a widget program loading Qt's widget, OpenGL and web libraries), which
# for thousands of small cases costs more than the cases themselves. By default (NONE) every
# program runs whole, split into a few shards for the cores; a failing shard names its failing
# cases. GUI gives the widget programs one case a process (no case can lean on application
# state another left behind: worth a run after changing the test harness), ALL every program
# (ON and OFF of older build folders mean ALL and NONE).
set(GRAVIX_TEST_PER_CASE NONE CACHE STRING "Which test programs CTest runs one case a process: ALL, GUI or NONE")
set_property(CACHE GRAVIX_TEST_PER_CASE PROPERTY STRINGS ALL GUI NONE)
set(GRAVIX_TEST_SHARDS 3 CACHE STRING "Shards per test program run whole")

# GoogleTest and the Qt headers cost every test batch seconds of parsing. One precompiled
# header per kind of test program (headless, widgets) is built once and reused by all of that
# kind; unity batching alone cannot share work across programs. The donor carries the same
# flags and definitions as the test programs, or GCC ignores the header (-Winvalid-pch warns)
# and parses the sources as before.
set(GRAVIX_TEST_PCH_HEADERS <gtest/gtest.h>
    <algorithm> <cmath> <functional> <limits> <map> <memory> <numbers> <random> <set> <string>
    <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QString> <QStringList> <QTemporaryDir>)
set(GRAVIX_TEST_GUI_PCH_HEADERS ${GRAVIX_TEST_PCH_HEADERS}
    <QApplication> <QCheckBox> <QComboBox> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
    <QPushButton> <QRadioButton> <QToolButton> <QWidget>)
option(GRAVIX_TEST_PCH "Share one precompiled header among the test programs" ON)

# The test programs' own code: the code under test keeps the build's flags, but optimising and
# describing the tests' assertion-heavy bodies takes most of their compile time. -Og compiles
# as fast as -O0 and still runs the property loops quickly; a failing assertion names its file
# and line without debug information. The sanitizer build keeps line tables for its reports,
# a plain Debug build everything for the debugger.
# Under the sanitizers the tests' own bodies keep AddressSanitizer's heap and stack checks but
# leave out the undefined-behaviour and use-after-scope instrumentation, which nearly doubles
# their compile time; the code under test keeps every check.
set(GRAVIX_TEST_COMPILE_OPTIONS "" CACHE STRING
    "Compile options for the test programs' own sources (empty: chosen by the build type)")
if(GRAVIX_TEST_COMPILE_OPTIONS)
  set(GRAVIX_TEST_OPTIONS ${GRAVIX_TEST_COMPILE_OPTIONS})
elseif(GRAVIX_SANITIZE)
  set(GRAVIX_TEST_OPTIONS -Og -fno-sanitize=undefined -fno-sanitize-address-use-after-scope)
  # The tests ask GCC's __SANITIZE_ADDRESS__ whether allocations are the sanitizer's and whether
  # to run fewer property cases; clang 14 does not define it (later versions do).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND GRAVIX_TEST_OPTIONS -D__SANITIZE_ADDRESS__=1)
  endif()
elseif(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(GRAVIX_TEST_OPTIONS "")
else()
  set(GRAVIX_TEST_OPTIONS -Og -g0)
endif()

function(gravix_use_test_pch target gui)
  if(gui)
    target_link_libraries(${target} PRIVATE Qt6::Widgets)
    gravix_reuse_pch(${target} gravix_test_gui_pch "${GRAVIX_TEST_OPTIONS}"
        "Qt6::Core;Qt6::Widgets;GTest::gtest;GTest::gmock" ${GRAVIX_TEST_GUI_PCH_HEADERS})
  else()
    gravix_reuse_pch(${target} gravix_test_pch "${GRAVIX_TEST_OPTIONS}"
        "Qt6::Core;GTest::gtest;GTest::gmock" ${GRAVIX_TEST_PCH_HEADERS})
  endif()
endfunction()

# gravix_add_test(<target> [GUI] [XVFB] DEPENDS <libs>... [TIMEOUT <s>])
# One GoogleTest executable from the *.cpp files of the calling folder. GUI tests run on the
# offscreen platform, OpenGL ones under the X server. TIMEOUT is per case; a shard gets the
# time of a whole program.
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
  target_compile_options(${target} PRIVATE ${GRAVIX_WARNINGS} ${GRAVIX_TEST_OPTIONS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      GRAVIX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      GRAVIX_SHIPPED_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  if(GRAVIX_TEST_PCH)
    gravix_compile_fast(${target})
    gravix_use_test_pch(${target} ${ARG_GUI})
  else()
    gravix_compile_fast(${target} ${GRAVIX_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  # gtest_discover_tests splits list-valued properties, so the environment holds one entry;
  # the locale comes from the ctest caller (scripts/gravix.sh).
  set(env "GRAVIX_TEST=1")
  if(ARG_GUI AND NOT ARG_XVFB)
    set(env "QT_QPA_PLATFORM=offscreen")
  endif()
  string(TOUPPER "${GRAVIX_TEST_PER_CASE}" per_case)
  if(per_case MATCHES "^(ALL|ON)$" OR (per_case STREQUAL "GUI" AND ARG_GUI))
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}" LABELS "${target}")
  else()
    math(EXPR last "${GRAVIX_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(name ${target}/${shard})
      add_test(NAME ${name} COMMAND ${target} --gtest_brief=1)
      set_tests_properties(${name} PROPERTIES
          ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${GRAVIX_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
          TIMEOUT 3000 LABELS "${target}"
          # Shards take seconds: started first, they leave the short single cases to fill in
          # the cores at the end instead of one shard running on alone.
          COST 1000)
    endforeach()
  endif()
endfunction()

# gravix_add_benchmark(<target> DEPENDS <libs>...)
function(gravix_add_benchmark target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${GRAVIX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
