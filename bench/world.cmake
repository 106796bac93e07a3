# One living-action turn over 10,000 villagers, next to a bare logging loop.
add_executable(world_bench ${CMAKE_CURRENT_LIST_DIR}/world/LivingActionBench.cpp)
target_link_libraries(world_bench PRIVATE velmorand_engine benchmark::benchmark)
