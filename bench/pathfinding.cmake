# A game turn of the spatial map and the pathfinding system with ten thousand
# walkers among ten thousand obstacles, and the map's neighbour query against a
# scan of every obstacle.
add_executable(pathfinding_bench ${CMAKE_CURRENT_LIST_DIR}/pathfinding/PathfindingBench.cpp)
target_include_directories(pathfinding_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/cvscriptx)
target_link_libraries(pathfinding_bench PRIVATE velmorand_engine benchmark::benchmark)
