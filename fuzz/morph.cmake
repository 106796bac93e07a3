# Creature morph data: arbitrary bytes through the segment reader, against a fixed
# spec file. The library's sources are compiled into the target itself so that the
# fuzzer's coverage instrumentation reaches them; the spec text comes from the
# test fixtures.
file(GLOB MORPH_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/morph/*.cpp)
velmorand_add_fuzzer(morph
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/morph.cpp ${MORPH_FUZZ_SOURCES}
          ${PROJECT_SOURCE_DIR}/tests/fixtures/MorphBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/morph)
foreach(target morph_replay morph_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/morph/include
                                                 ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
