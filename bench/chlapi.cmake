# Natives of the game's table called from script loops, each against a loop bound
# to a row without a callable.
add_executable(chlapi_bench ${CMAKE_CURRENT_LIST_DIR}/cvvm/CHLApiBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/CVVMImageBuilder.cpp)
target_include_directories(chlapi_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(chlapi_bench PRIVATE velmorand_engine benchmark::benchmark)
