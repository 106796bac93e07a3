# Levels: any text run as a level by the game over a tiny game held in memory (a
# landscape of four blocks, a few object records and meshes), then three turns and
# a physics step.
velmorand_add_fuzzer(level
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/level.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/IslandBuilder.cpp
          ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/level)
foreach(target level_replay level_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
