# Reading a large synthetic mesh pack (and its meshes) and a full landscape from
# memory, against a memcpy of the same bytes.
add_executable(formats_bench ${CMAKE_CURRENT_LIST_DIR}/formats/FormatsBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/LNDBuilder.cpp)
target_include_directories(formats_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(formats_bench PRIVATE velmorand_pack velmorand_y3d velmorand_lnd ZLIB::ZLIB benchmark::benchmark)
