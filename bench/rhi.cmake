# The rendering layer: frame cost of many draws on offscreen OpenGL against an
# empty frame, and the CPU cost of a submit on Noop against a plain call.
add_executable(rhi_bench ${CMAKE_CURRENT_LIST_DIR}/rhi/RhiBench.cpp)
target_link_libraries(rhi_bench PRIVATE velmorand_rhi SDL2::SDL2 glm::glm benchmark::benchmark)
