# The whole engine on the scaled-up sample game, on OpenGL offscreen: start-up,
# one game turn and one frame, each against its baseline in the same run.
add_executable(e2e_bench ${CMAKE_CURRENT_LIST_DIR}/e2e/EndToEndBench.cpp)
target_link_libraries(e2e_bench PRIVATE velmorand_engine benchmark::benchmark)
add_dependencies(e2e_bench samplegame infodatgen)
