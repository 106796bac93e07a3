# The resource loaders: one target per kind of input, each over the engine.
foreach(kind texture zzz y3d anm infodat level)
  set(entry_texture Texture)
  set(entry_zzz CompressedMesh)
  set(entry_y3d Mesh)
  set(entry_anm Animation)
  set(entry_infodat Info)
  set(entry_level LevelText)
  velmorand_add_fuzzer(resources_${kind}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources.cpp
    LIBS velmorand_engine
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/resources_${kind})
  foreach(target resources_${kind}_replay resources_${kind}_fuzz)
    if(TARGET ${target})
      target_compile_definitions(${target} PRIVATE VELMORAND_RESOURCES_TARGET=${entry_${kind}})
      target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    endif()
  endforeach()
endforeach()
