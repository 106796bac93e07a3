# LND files: arbitrary bytes through the reader. The library's sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation
# reaches them.
file(GLOB LND_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/lnd/*.cpp)
velmorand_add_fuzzer(lnd
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lnd.cpp ${LND_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/lnd)
foreach(target lnd_replay lnd_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/lnd/include)
  endif()
endforeach()
