# Sky images (.555): arbitrary bytes through the image reader and the sky that
# reads nine of them, over the engine.
set(SKY555_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures/Bitmap555Builder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/TestSupport.cpp)
velmorand_add_fuzzer(sky555
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sky555.cpp ${SKY555_FIXTURES}
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/sky555)

# Writes the seed images of the sky555 corpus: sky555_corpus <fuzz/corpus/sky555>.
add_executable(sky555_corpus EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/sky555_corpus.cpp ${SKY555_FIXTURES})
foreach(target sky555_replay sky555_fuzz sky555_corpus)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    # TestSupport.cpp, whose file writer the image builder uses, names the build's folders.
    target_compile_definitions(${target} PRIVATE VELMORAND_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
      VELMORAND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endif()
endforeach()
