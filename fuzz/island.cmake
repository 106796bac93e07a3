# Landscapes: a small valid island patched by the input (look-up table, block
# places, cells, the country count), built on the Noop back end and queried at
# positions the input gives.
velmorand_add_fuzzer(island
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/island.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/IslandBuilder.cpp
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/island)
foreach(target island_replay island_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
