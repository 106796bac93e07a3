# Footpath files: arbitrary bytes through the game-thing serializer over an
# in-memory stream. The serializer's sources are compiled into the target itself
# so that the fuzzer's coverage instrumentation reaches them.
velmorand_add_fuzzer(footpath
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/footpath.cpp ${PROJECT_SOURCE_DIR}/src/Serializer/GameThingSerializer.cpp
    ${PROJECT_SOURCE_DIR}/src/Common/Log.cpp ${PROJECT_SOURCE_DIR}/src/Common/FileLines.cpp
  LIBS spdlog::spdlog fmt::fmt velmorand_memstream
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/footpath)
foreach(target footpath_replay footpath_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${target} PRIVATE SPDLOG_FMT_EXTERNAL)
  endif()
endforeach()
