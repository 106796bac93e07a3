# Adds every immediate sub-folder of DIR that has a CMakeLists.txt, in name order,
# so that a new library, tool or test folder needs no edit anywhere else.
function(velmorand_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      if(dir STREQUAL ".")
        add_subdirectory(${child})
      else()
        add_subdirectory(${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# velmorand_add_test(NAME SOURCES a.cpp ... [LIBS lib ...] [LABELS unit ...] [ENV K=V ...]
#                    [PROCESSORS N] [ALONE])
# One GoogleTest executable registered with CTest; every test in it gets the labels,
# and counts as N of the processors a parallel run shares out (1 by default), or with
# ALONE runs while no other test does.
function(velmorand_add_test name)
  cmake_parse_arguments(T "ALONE" "PROCESSORS" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_PROCESSORS)
    set(T_PROCESSORS 1)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} velmorand_fixtures GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # Leak detection stays on in every test program; only the GL driver's own leaks are
  # left out, by name, and a GL program keeps the driver loaded so that they have one.
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/LeakCheck.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/LeakCheck.cpp TARGET_DIRECTORY ${name} PROPERTIES
    COMPILE_DEFINITIONS VELMORAND_LEAK_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/LeakSuppressions.txt")
  if("gl" IN_LIST T_LABELS)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/KeepGlDriver.cpp)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/KeepGlDriver.cpp TARGET_DIRECTORY ${name}
      PROPERTIES COMPILE_DEFINITIONS VELMORAND_DRI_DIR="/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri")
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  endif()
  # The suite's environment is set inside the program before main, so it holds
  # however the program is started (ctest, by hand, under a debugger).
  if(T_ENV)
    set(envSource ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cpp)
    set(lines "#include <cstdlib>\nnamespace\n{\nstruct SuiteEnvironment\n{\n\tSuiteEnvironment()\n\t{\n")
    foreach(entry IN LISTS T_ENV)
      string(FIND "${entry}" "=" eq)
      string(SUBSTRING "${entry}" 0 ${eq} key)
      math(EXPR valueStart "${eq} + 1")
      string(SUBSTRING "${entry}" ${valueStart} -1 value)
      string(APPEND lines "\t\tsetenv(\"${key}\", \"${value}\", 1);\n")
    endforeach()
    string(APPEND lines "\t}\n} const environment;\n} // namespace\n")
    file(CONFIGURE OUTPUT ${envSource} CONTENT "${lines}")
    target_sources(${name} PRIVATE ${envSource})
  endif()
  if(T_ALONE)
    set(alone TRUE)
  else()
    set(alone FALSE)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" PROCESSORS ${T_PROCESSORS} RUN_SERIAL ${alone}
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmorand_add_fuzzer(NAME SOURCES a.cpp ... [LIBS lib ...] [CORPUS dir])
# With VELMORAND_FUZZ a libFuzzer binary; with it or VELMORAND_TESTS a replay
# binary that runs every file of the corpus folder through the target, registered
# as a test. A build with neither (release, bench) has no use for them.
function(velmorand_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  if(NOT VELMORAND_TESTS AND NOT VELMORAND_FUZZ)
    return()
  endif()
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  if(VELMORAND_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${F_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz-replay)
  endif()
  if(VELMORAND_FUZZ)
    add_executable(${name}_fuzz ${F_SOURCES})
    target_link_libraries(${name}_fuzz PRIVATE ${F_LIBS})
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
