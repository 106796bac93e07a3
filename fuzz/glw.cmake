# GLW files: arbitrary bytes through the reader. The library's sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation
# reaches them.
file(GLOB GLW_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/glw/*.cpp)
velmorand_add_fuzzer(glw
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/glw.cpp ${GLW_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/glw)
foreach(target glw_replay glw_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/glw/include)
  endif()
endforeach()
