# GUI frames on the Noop renderer with the script machine viewer open against
# closed: its Data tab over a 16 MB data section, its listing of a long script.
add_executable(cvvmviewer_bench ${CMAKE_CURRENT_LIST_DIR}/cvvmviewer/CVVMViewerBench.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/CVVMImageBuilder.cpp)
target_include_directories(cvvmviewer_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_include_directories(cvvmviewer_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(cvvmviewer_bench PRIVATE velmorand_engine benchmark::benchmark)
