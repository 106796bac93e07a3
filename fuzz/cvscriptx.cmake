# Feature scripts: arbitrary text through Script::Load against recording handlers
# and a stand-in island. The script sources are compiled into the target itself so
# that the fuzzer's coverage instrumentation reaches them.
file(GLOB CVSCRIPTX_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/CVScriptX/*.cpp)
velmorand_add_fuzzer(cvscriptx
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvscriptx.cpp ${CVSCRIPTX_FUZZ_SOURCES}
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/cvscriptx)
foreach(target cvscriptx_replay cvscriptx_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/cvscriptx)
  endif()
endforeach()
