# Feature scripts: arbitrary text through Script::Load against recording handlers
# and a stand-in island.
velmorand_add_fuzzer(cvscriptx
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvscriptx.cpp
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/cvscriptx)
foreach(target cvscriptx_replay cvscriptx_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/cvscriptx)
  endif()
endforeach()
