# Pack files: arbitrary bytes through the reader. The library's sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation
# reaches them.
file(GLOB PACK_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/pack/*.cpp)
velmorand_add_fuzzer(pack
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack.cpp ${PACK_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pack)
foreach(target pack_replay pack_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/pack/include)
  endif()
endforeach()

# Writes the seed files of the six format corpora: formats_corpus <fuzz/corpus folder>.
file(GLOB FORMATS_CORPUS_BUILDERS ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/LNDBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/ANMBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/GLWBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/FootpathBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/AmplificationBuilder.cpp)
add_executable(formats_corpus EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/formats_corpus.cpp ${FORMATS_CORPUS_BUILDERS})
target_include_directories(formats_corpus PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(formats_corpus PRIVATE velmorand_pack velmorand_y3d velmorand_lnd velmorand_anm velmorand_glw)
