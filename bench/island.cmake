# The landscape island and the physics world: building an island against reading
# its file (and Bullet building the same shapes), height look-ups against a plain
# bilinear sample, and stepping and ray casts against bare Bullet.
add_executable(island_bench ${CMAKE_CURRENT_LIST_DIR}/island/IslandBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/IslandBuilder.cpp)
target_include_directories(island_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(island_bench PRIVATE velmorand_engine benchmark::benchmark)
