# ANM files: arbitrary bytes through the reader. The library's sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation
# reaches them.
file(GLOB ANM_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/anm/*.cpp)
velmorand_add_fuzzer(anm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/anm.cpp ${ANM_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/anm)
foreach(target anm_replay anm_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/anm/include)
  endif()
endforeach()
