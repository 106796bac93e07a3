# The script machine bound to the game's native table over stand-in services.
velmorand_add_fuzzer(cvvm_natives
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cvvm_natives.cpp
  LIBS velmorand_engine
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/cvvm_natives)
foreach(target cvvm_natives_replay cvvm_natives_fuzz)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
