# Y3D files: arbitrary bytes through the reader. The library's sources are
# compiled into the target itself so that the fuzzer's coverage instrumentation
# reaches them.
file(GLOB Y3D_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/y3d/*.cpp)
velmorand_add_fuzzer(y3d
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/y3d.cpp ${Y3D_FUZZ_SOURCES}
  LIBS velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/y3d)
foreach(target y3d_replay y3d_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/y3d/include)
  endif()
endforeach()
