# Start-up loading of a large generated game folder on the Noop device, against
# plain reads of the same files and zlib's uncompress of the compressed meshes.
add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup/StartUpBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/ANMBuilder.cpp)
target_include_directories(startup_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(startup_bench PRIVATE velmorand_engine ZLIB::ZLIB benchmark::benchmark)
