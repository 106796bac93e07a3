# The spatial map and the pathfinding system: obstacles and walkers built from the
# input run a few turns on a stand-in island.
velmorand_add_fuzzer(pathfinding
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pathfinding.cpp
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/pathfinding)
foreach(target pathfinding_replay pathfinding_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/cvscriptx)
  endif()
endforeach()
