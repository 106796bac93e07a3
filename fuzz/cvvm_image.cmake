# Compiled-script images: arbitrary bytes through the image reader. The machine's
# sources are compiled into the target itself so that the fuzzer's coverage
# instrumentation reaches them.
file(GLOB CVVM_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/cvvm/src/*.cpp)
velmorand_add_fuzzer(cvvm_image
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvvm_image.cpp ${CVVM_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/cvvm_image)
foreach(target cvvm_image_replay cvvm_image_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/cvvm/include)
  endif()
endforeach()

# Writes the seed images of the cvvm corpora: cvvm_corpus <fuzz/corpus folder>.
add_executable(cvvm_corpus EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/cvvm_corpus.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/CVVMImageBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/HostileImages.cpp)
target_include_directories(cvvm_corpus PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cvvm_corpus PRIVATE velmorand_cvvm)
