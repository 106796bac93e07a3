# The script machine against Lua 5.4 embedded in the same program: counting
# loops, native calls, one yield per tick and many yielding tasks.
add_executable(cvvm_bench ${CMAKE_CURRENT_LIST_DIR}/cvvm/CVVMBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/CVVMImageBuilder.cpp)
target_include_directories(cvvm_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cvvm_bench PRIVATE velmorand_cvvm PkgConfig::LUA54 benchmark::benchmark)
