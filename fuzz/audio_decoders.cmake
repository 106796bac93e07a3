# Sound files: arbitrary bytes through each decoder (open, decode, layout). The
# decoders' sources are compiled into the targets so that the fuzzer's coverage
# instrumentation reaches them; both share the seed corpus of sound files.
set(AUDIO_DECODER_SOURCES ${PROJECT_SOURCE_DIR}/src/Audio/AudioDecoderInterface.cpp
  ${PROJECT_SOURCE_DIR}/src/Audio/MpegAudioDecoder.cpp ${PROJECT_SOURCE_DIR}/src/Audio/WavAudioDecoder.cpp)
foreach(decoder mpeg wav)
  velmorand_add_fuzzer(${decoder}_decoder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_decoders.cpp ${AUDIO_DECODER_SOURCES}
    LIBS PkgConfig::MPG123 PkgConfig::SNDFILE velmorand_memstream
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/audio)
  string(TOUPPER ${decoder} upper)
  foreach(target ${decoder}_decoder_replay ${decoder}_decoder_fuzz)
    if(TARGET ${target})
      target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
      target_compile_definitions(${target} PRIVATE VELMORAND_FUZZ_${upper}_DECODER)
    endif()
  endforeach()
endforeach()

# Writes the seed files of the sound corpus: audio_corpus <fuzz/corpus/audio>.
add_executable(audio_corpus EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/audio_corpus.cpp
  ${PROJECT_SOURCE_DIR}/tests/fixtures/SoundBuilder.cpp)
target_include_directories(audio_corpus PRIVATE ${PROJECT_SOURCE_DIR}/tests)
pkg_check_modules(MP3LAME IMPORTED_TARGET lame)
if(MP3LAME_FOUND)
  target_link_libraries(audio_corpus PRIVATE PkgConfig::SNDFILE PkgConfig::MP3LAME)
endif()
