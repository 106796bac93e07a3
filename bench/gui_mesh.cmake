# The mesh viewer: a frame of the GUI on Noop with the viewer open over a mesh
# cache of 10,000 meshes, against a frame with the viewer closed.
add_executable(gui_mesh_bench ${CMAKE_CURRENT_LIST_DIR}/gui_mesh/MeshViewerBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp)
target_include_directories(gui_mesh_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_include_directories(gui_mesh_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(gui_mesh_bench PRIVATE velmorand_engine benchmark::benchmark)
