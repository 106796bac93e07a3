# Every library comes from the system's packages (see scripts/install.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(glm REQUIRED)
find_package(cxxopts REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenAL REQUIRED)
find_package(Bullet REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  target_include_directories(SDL2::SDL2 INTERFACE ${SDL2_INCLUDE_DIRS})
  target_link_libraries(SDL2::SDL2 INTERFACE ${SDL2_LIBRARIES})
endif()

add_library(velmorand_openal INTERFACE)
target_include_directories(velmorand_openal INTERFACE ${OPENAL_INCLUDE_DIR})
target_link_libraries(velmorand_openal INTERFACE ${OPENAL_LIBRARY})

add_library(velmorand_bullet INTERFACE)
target_include_directories(velmorand_bullet INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(velmorand_bullet INTERFACE ${BULLET_LIBRARIES})

# tinygltf and stb ship as headers; tinygltf's implementation is compiled once by
# whoever defines TINYGLTF_IMPLEMENTATION.
find_path(TINYGLTF_INCLUDE_DIR tiny_gltf.h PATH_SUFFIXES tinygltf REQUIRED)
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
add_library(velmorand_tinygltf INTERFACE)
target_include_directories(velmorand_tinygltf INTERFACE ${TINYGLTF_INCLUDE_DIR} ${STB_INCLUDE_DIR})
target_link_libraries(velmorand_tinygltf INTERFACE nlohmann_json::nlohmann_json)
add_library(velmorand_stb INTERFACE)
target_include_directories(velmorand_stb INTERFACE ${STB_INCLUDE_DIR})

# Dear ImGui: the library from the package, its SDL2 and OpenGL 3 back ends from
# the example sources the package ships.
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_LIBRARY imgui REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
set(IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
# The package's library holds ImGui itself; the SDL2 platform back end is built
# here. The GUI draws through the project's rendering layer, so the OpenGL 3
# back end is not used.
add_library(velmorand_imgui STATIC ${IMGUI_BACKENDS_DIR}/imgui_impl_sdl.cpp)
target_include_directories(velmorand_imgui SYSTEM PUBLIC ${IMGUI_INCLUDE_DIR} ${IMGUI_INCLUDE_DIR}/backends)
target_link_libraries(velmorand_imgui PUBLIC ${IMGUI_STATIC_LIBRARIES} SDL2::SDL2)
target_link_directories(velmorand_imgui PUBLIC ${IMGUI_STATIC_LIBRARY_DIRS})

pkg_check_modules(LUA54 IMPORTED_TARGET lua5.4)
