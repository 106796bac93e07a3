# The entity registry against plain vectors: creation and a two-type view walk.
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/registry/RegistryBench.cpp)
target_link_libraries(registry_bench PRIVATE velmorand_registry benchmark::benchmark)
