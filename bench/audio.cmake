# Audio on the null device: building a sound's buffer against the decoding
# libraries alone, a second play against the first, and the per-frame update of
# many emitters against bare source-state queries.
pkg_check_modules(MP3LAME IMPORTED_TARGET lame)
if(MP3LAME_FOUND)
  add_executable(audio_bench ${CMAKE_CURRENT_LIST_DIR}/audio/AudioBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/fixtures/SoundBuilder.cpp)
  target_include_directories(audio_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(audio_bench PRIVATE velmorand_engine PkgConfig::MP3LAME benchmark::benchmark)
endif()
