# kiv_library(<name> [EXCLUDE <regex>...] [FOLDERS <folder>...] [BELOW <library>] [WINDOWS_ON_TOP])
# Builds the static library kiv_<name> (one layer) from every .cpp/.h/.ui below the current
# folder and the FOLDERS given (a window's Designer form, frm_….ui, goes with the window). Files named *_main.cpp are program entry points and are never
# part of a library; subfolders that build their own targets are left out with EXCLUDE.
# BELOW is the library of the layer under this one, linked PUBLIC, so that every library
# links in layer order. WINDOWS_ON_TOP hands the windows (files named frm_…) to the top
# layer's library (kiv_main, shell/main/CMakeLists.txt).
function(kiv_library name)
  cmake_parse_arguments(ARG "WINDOWS_ON_TOP" "BELOW" "EXCLUDE;FOLDERS" ${ARGN})
  set(_src)
  foreach(dir IN ITEMS ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_FOLDERS})
    file(GLOB_RECURSE _dir_src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
    list(APPEND _src ${_dir_src})
  endforeach()
  list(FILTER _src EXCLUDE REGEX "_main\\.cpp$")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${rx}")
  endforeach()
  if(ARG_WINDOWS_ON_TOP)
    set(_windows ${_src})
    list(FILTER _windows INCLUDE REGEX "/frm_[^/]*$")
    list(FILTER _src EXCLUDE REGEX "/frm_[^/]*$")
    set_property(GLOBAL APPEND PROPERTY KIV_TOP_SOURCES ${_windows})
  endif()
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(kiv_${name} STATIC ${_src})
  set_target_properties(kiv_${name} PROPERTIES AUTOUIC ON AUTOUIC_OPTIONS --no-autoconnection)
  target_include_directories(kiv_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  target_link_libraries(kiv_${name} PUBLIC ${ARG_BELOW} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
                        Qt6::Sql PkgConfig::SODIUM ${CMAKE_DL_LIBS})
endfunction()

# kiv_program(<name> <sources>...): a program built into build/bin.
function(kiv_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE kiv_all)
endfunction()

# kiv_test(<subsystem>): the test program test_<subsystem> from tests/<subsystem>/*.cpp.
# Each GoogleTest case becomes one CTest test; windows run on the offscreen platform.
include(GoogleTest)
find_package(GTest REQUIRED)
function(kiv_test sub)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(test_${sub} ${_src} ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
  target_link_libraries(test_${sub} PRIVATE kiv_testsupport kiv_sim kiv_all Qt6::Test GTest::gtest GTest::gmock)
  set_target_properties(test_${sub} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(test_${sub} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
