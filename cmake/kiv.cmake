# kiv_library(<name> [EXCLUDE <regex>...] [USES <library>...])
# Builds the static library kiv_<name> (one layer) from every .cpp/.h/.ui below the current
# folder, the top folder of that layer (a window's Designer form, frm_….ui, lies beside it).
# Files named *_main.cpp are program entry points and are never part of a library; files that build targets of their own are left out with
# EXCLUDE. USES names the libraries of the lower layers whose headers the layer's files
# include, linked PUBLIC: a library links what it includes and nothing more. The library's
# sources and links are written to <build>/layers/kiv_<name>.sources and .links for the
# layer test.
function(kiv_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;USES" ${ARGN})
  file(GLOB_RECURSE _src ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER _src EXCLUDE REGEX "_main\\.cpp$")
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER _src EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT _src)
    set(_src ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # Designer forms are compiled by uic into ui_<form>.h beside the library's build folder;
  # a window's header includes its form's header, so whoever includes the window finds it.
  set(_forms ${_src})
  list(FILTER _forms INCLUDE REGEX "\\.ui$")
  set(_form_headers)
  if(_forms)
    qt6_wrap_ui(_form_headers ${_forms} OPTIONS --no-autoconnection)
  endif()
  add_library(kiv_${name} STATIC ${_src} ${_form_headers})
  target_include_directories(kiv_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  if(_forms)
    target_include_directories(kiv_${name} PUBLIC ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  target_link_libraries(kiv_${name} PUBLIC ${ARG_USES} Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network
                        Qt6::Sql PkgConfig::SODIUM ${CMAKE_DL_LIBS})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/kiv_${name}.sources
       CONTENT "$<JOIN:$<TARGET_PROPERTY:kiv_${name},SOURCES>,\n>\n")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/layers/kiv_${name}.links
       CONTENT "$<JOIN:${ARG_USES},\n>\n")
endfunction()

# kiv_program(<name> [USES <library>] <sources>...): a program built into build/bin. USES
# names the highest library it needs (it brings the layers below); without it, kiv_all.
function(kiv_program name)
  cmake_parse_arguments(ARG "" "USES" "" ${ARGN})
  if(NOT ARG_USES)
    set(ARG_USES kiv_all)
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_USES})
endfunction()

# kiv_test(<subsystem> [LOW|MID]): the test program test_<subsystem> from tests/<subsystem>/*.cpp.
# Each GoogleTest case becomes one CTest test; windows run on the offscreen platform. The
# level says what the program links and what its main wires: a LOW program tests the layers
# up to the flasher and the simulators, a MID one those up to the factory database; each
# links only those and its level's test helpers, and its main wires nothing
# (tests/common/test_main_low.cpp, test_main_mid.cpp). The others link the whole program and
# start from its ports (tests/common/test_main.cpp).
include(GoogleTest)
find_package(GTest REQUIRED)
function(kiv_test sub)
  cmake_parse_arguments(ARG "LOW;MID" "" "" ${ARGN})
  file(GLOB _src ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  if(NOT _src)
    return()
  endif()
  if(ARG_LOW)
    add_executable(test_${sub} ${_src} ${PROJECT_SOURCE_DIR}/tests/common/test_main_low.cpp)
    target_link_libraries(test_${sub} PRIVATE kiv_testsupport_low GTest::gtest GTest::gmock)
  elseif(ARG_MID)
    add_executable(test_${sub} ${_src} ${PROJECT_SOURCE_DIR}/tests/common/test_main_mid.cpp)
    target_link_libraries(test_${sub} PRIVATE kiv_testsupport_mid GTest::gtest GTest::gmock)
  else()
    add_executable(test_${sub} ${_src} ${PROJECT_SOURCE_DIR}/tests/common/test_main.cpp)
    target_link_libraries(test_${sub} PRIVATE kiv_testsupport kiv_sim kiv_all Qt6::Test GTest::gtest GTest::gmock)
  endif()
  set_target_properties(test_${sub} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  gtest_discover_tests(test_${sub} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()
