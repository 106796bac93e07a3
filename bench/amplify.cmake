# Files that refer to one stretch of bytes many times (a shared ANM body, a repeated
# Y3D skin, overlapping sound ranges, footpath back-references, free-format MP3
# frames, music packs of many entries over one MP3): bytes held per file byte and
# load time against the unchanged folder or a file of the same size without
# repeats, in one run.
pkg_check_modules(MP3LAME IMPORTED_TARGET lame)
if(MP3LAME_FOUND)
  add_executable(amplify_bench ${CMAKE_CURRENT_LIST_DIR}/amplify/AmplifyBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/fixtures/AmplificationBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/PackBuilder.cpp
    ${PROJECT_SOURCE_DIR}/tests/fixtures/Y3DBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/ANMBuilder.cpp
    ${PROJECT_SOURCE_DIR}/tests/fixtures/FootpathBuilder.cpp ${PROJECT_SOURCE_DIR}/tests/fixtures/SoundBuilder.cpp)
  target_include_directories(amplify_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(amplify_bench PRIVATE velmorand_engine PkgConfig::MP3LAME benchmark::benchmark)
endif()
