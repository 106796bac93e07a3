# The debug GUI's windows: a frame of the GUI on Noop with the console holding a
# long log and the profiler open, against a frame with every window closed.
add_executable(gui_windows_bench ${CMAKE_CURRENT_LIST_DIR}/gui/GuiWindowsBench.cpp)
target_include_directories(gui_windows_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(gui_windows_bench PRIVATE velmorand_engine benchmark::benchmark)
