# One scheduler tick of the script machine: the sample game's challenge against the
# hostile images whose ticks the tick's budget bounds, all on the game's native table
# with its callables left out.
add_executable(cvvm_tick_bench ${CMAKE_CURRENT_LIST_DIR}/cvvm/TickBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/CVVMImageBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/HostileImages.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/ArgumentWork.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/BoundedTables.cpp)
target_include_directories(cvvm_tick_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(cvvm_tick_bench PRIVATE velmorand_engine benchmark::benchmark)
add_dependencies(cvvm_tick_bench samplegame infodatgen)
