# The script machine: an image is loaded and run for a bounded number of ticks
# against a small native table. The machine's sources are compiled into the target.
file(GLOB CVVM_RUN_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/cvvm/src/*.cpp)
velmorand_add_fuzzer(cvvm_run
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvvm_run.cpp ${CVVM_RUN_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/cvvm_run)
foreach(target cvvm_run_replay cvvm_run_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/cvvm/include)
  endif()
endforeach()
