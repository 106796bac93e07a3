# One frame of the scene through the rendering system on offscreen OpenGL against
# the layer's empty frame and the same instances drawn directly, and the draw-list
# rebuild on Noop against a plain matrix loop.
add_executable(scene_bench ${CMAKE_CURRENT_LIST_DIR}/scene/SceneBench.cpp)
target_link_libraries(scene_bench PRIVATE velmorand_engine benchmark::benchmark)
