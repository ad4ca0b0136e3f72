# One library per folder: every .cpp directly in the folder, the repository root as include
# root, and the folder's dependencies named explicitly so the layering shows in the build.
# Tests live in <folder>/tests/*_test.cpp, one executable per file; CTest runs every test case
# in its own process, so a test that elaborates SystemC never shares a kernel.

set(TOVO_WARNINGS -Wall -Wextra -Werror)

# tovo_folder(DEPS <targets...> [TEST_DEPS <targets...>])
# The target is named after the folder: framework/component -> framework_component.
function(tovo_folder)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" target ${rel})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${TOVO_WARNINGS})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} ${scope} ${ARG_DEPS})
  set(TOVO_FOLDER_TARGET ${target} PARENT_SCOPE)

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    set(exe ${target}_${name})
    add_executable(${exe} ${test})
    target_compile_options(${exe} PRIVATE ${TOVO_WARNINGS})
    target_link_libraries(${exe} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${rel}/" DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
