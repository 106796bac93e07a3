# What each object a game file builds costs once built, measured through the real
# loaders on OpenGL (the offscreen video driver), against what they charge to the
# load account: the figures of src/Common/BuiltCosts.h and the bound table.
set(COSTS_BENCH_FIXTURES Y3DBuilder PackBuilder ANMBuilder LNDBuilder IslandBuilder FootpathBuilder)
list(TRANSFORM COSTS_BENCH_FIXTURES PREPEND ${PROJECT_SOURCE_DIR}/tests/fixtures/)
list(TRANSFORM COSTS_BENCH_FIXTURES APPEND .cpp)
add_executable(built_costs_bench ${CMAKE_CURRENT_LIST_DIR}/costs/BuiltCostsBench.cpp ${COSTS_BENCH_FIXTURES})
target_include_directories(built_costs_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(built_costs_bench PRIVATE velmorand_engine ZLIB::ZLIB benchmark::benchmark)

# A copy of the sample game made real in size (meshes of thousands of triangles, a
# footpath file of tens of thousands of nodes), for bench/costs/level_objects.sh.
set(REAL_SCALE_FIXTURES RealScaleGame Y3DBuilder PackBuilder FootpathBuilder)
list(TRANSFORM REAL_SCALE_FIXTURES PREPEND ${PROJECT_SOURCE_DIR}/tests/fixtures/)
list(TRANSFORM REAL_SCALE_FIXTURES APPEND .cpp)
add_executable(real_scale_game ${CMAKE_CURRENT_LIST_DIR}/costs/RealScaleGame.cpp ${REAL_SCALE_FIXTURES})
target_include_directories(real_scale_game PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(real_scale_game PRIVATE velmorand_components fmt::fmt ZLIB::ZLIB)
