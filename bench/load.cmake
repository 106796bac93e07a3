# Crafted files of every kind the game loads (16 MB each), their load time against
# the plain read of their bytes. Each file kind's benchmarks are a source of
# bench/load, built on the fixture builders listed here.
file(GLOB LOAD_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/load/*.cpp)
set(LOAD_BENCH_FIXTURES PackBuilder Y3DBuilder ANMBuilder LNDBuilder IslandBuilder FootpathBuilder CVVMImageBuilder)
list(TRANSFORM LOAD_BENCH_FIXTURES PREPEND ${PROJECT_SOURCE_DIR}/tests/fixtures/)
list(TRANSFORM LOAD_BENCH_FIXTURES APPEND .cpp)
add_executable(load_bench ${LOAD_BENCH_SOURCES} ${LOAD_BENCH_FIXTURES})
target_include_directories(load_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(load_bench PRIVATE velmorand_engine ZLIB::ZLIB benchmark::benchmark_main)
