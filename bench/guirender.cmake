# The debug GUI's draw submission on Noop against a memcpy of the same draw data.
add_executable(gui_render_bench ${CMAKE_CURRENT_LIST_DIR}/guirender/GuiRenderBench.cpp)
target_link_libraries(gui_render_bench PRIVATE velmorand_engine benchmark::benchmark)
