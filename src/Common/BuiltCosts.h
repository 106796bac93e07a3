#pragma once
// What each object a game file builds costs once built, CPU and GPU memory alike, as
// measured through the real loaders on their worst files on the OpenGL driver, whose
// buffers and textures are the process's memory (bench/costs/BuiltCostsBench.cpp):
// what the loaders charge to the load account (LoadAccount.h) and what the bound table
// (LoadBounds.h) states. A cost "each" covers the object with its name, its handles,
// the driver's record of it and the lists that hold it; the GPU's copy of a buffer or
// a texture is its bytes as the driver keeps them.

#include <cstdint>

namespace velmorand::cost
{

// Y3D meshes.
inline constexpr uint64_t Mesh = 1024;          // the mesh itself, its name and tables
inline constexpr uint64_t Submesh = 2368;       // a submesh, its mesh and its two buffers
inline constexpr uint64_t SubmeshVertex = 36;   // a vertex in its buffer
inline constexpr uint64_t SubmeshIndex = 2;     // an index in its buffer
inline constexpr uint64_t Primitive = 48;       // a primitive's record, in a list grown by doubling
inline constexpr uint64_t Bone = 68;            // a bone's pose matrix and parent, in lists reserved whole
inline constexpr uint64_t ExtraMetric = 128;    // an extra metric's matrix, in a list grown by doubling
inline constexpr uint64_t HullPoint = 48;       // a point of the physics hull, while the hull is made
inline constexpr uint64_t Skin = 2560;          // a skin's texture, without its texels
inline constexpr uint64_t SkinTexel = 2;        // a skin texel on the GPU
inline constexpr uint64_t Footprint = 3840;     // a footprint: its texture, buffer and mesh
inline constexpr uint64_t FootprintTexel = 2;   // a footprint texel on the GPU
inline constexpr uint64_t FootprintVertex = 16; // a footprint vertex in its buffer (three a triangle)

// Textures of the packs and raw textures: their bytes as the driver keeps them, once
// (a 24-bit raw texel takes four).
inline constexpr uint64_t Texture = 4096; // a texture, without its texels

// Levels offered for selection, and temple glows.
inline constexpr uint64_t Level = 192; // a level, without its name, path and description
inline constexpr uint64_t Lights = 64; // a set of glows, without its glows

// Sounds (their wave bytes are charged once a pack, as they are held).
inline constexpr uint64_t Sound = 256; // a sound, its name and its file's view

// Animations.
inline constexpr uint64_t Animation = 256;        // the animation itself, its name
inline constexpr uint64_t AnimationKeyframe = 24; // a keyframe in its list
inline constexpr uint64_t AnimationBones = 64;    // a body of bones, shared by its keyframes
inline constexpr uint64_t AnimationBone = 64;     // a bone's matrix in its body

// Landscapes.
inline constexpr uint64_t Island = 96 * 1024;     // the island itself: its noise, look-ups, countries
inline constexpr uint64_t IslandMapTexel = 1;     // a texel of the height, noise and bump maps on the GPU
inline constexpr uint64_t MaterialTexel = 2;      // a texel of a material layer on the GPU
inline constexpr uint64_t FootprintTarget = 4;    // a texel of the footprints' frame buffer
inline constexpr uint64_t LandBlock = 112 * 1024; // a block: its record, mesh, collision shape and body

// Footpaths: the entities a footpath file makes.
inline constexpr uint64_t FootpathEntity = 96;     // a footpath's entity and its component
inline constexpr uint64_t FootpathNode = 12;       // a node's position in its footpath
inline constexpr uint64_t FootpathLinkEntity = 96; // a link's entity and its component
inline constexpr uint64_t FootpathLinkEntry = 4;   // a footpath a link names

// The objects a level's lines and the scripts' natives make: what each holds while its
// level stands, measured through the game on the offscreen driver with 20,000 of a
// kind beyond the island (bench/costs/level_objects.sh), on the sample's meshes and on
// meshes of 4,620 triangles alike, at 160x120 and 1280x1024: its entity, its
// components and its instance data on the CPU and the GPU (an object 295-389 B in the
// heap, 250-333 B at the peak; an abode or a field 458-471 B and 341-373 B; a villager
// 486-501 B and 348-425 B; a town 393-407 B and 248-314 B). The mesh it draws with is
// its kind's, charged once where it is made; what the driver holds while a frame draws
// follows the view and the window, not the objects, and is bounded where the frame is
// made.
inline constexpr uint64_t DrawnObject = 320;      // an object drawn with a mesh, a pot, a creature, a temple
inline constexpr uint64_t Abode = 448;            // an abode or a field: its record and its place among obstacles
inline constexpr uint64_t Villager = 448;         // a villager: its needs, its task, its walk
inline constexpr uint64_t Body = 1536;            // a feature's rigid body and its place in the physics world
inline constexpr uint64_t Town = 320;             // a town: its entity and its record
inline constexpr uint64_t TownBelief = 96;        // a player's belief in a town, without the player's name
inline constexpr uint64_t Player = 64;            // a player's entity
inline constexpr uint64_t LevelFootpathNode = 16; // a node a level's line adds: 12 B in a list grown by doubling
inline constexpr uint64_t Stream = 128;           // a stream's entity and its record
inline constexpr uint64_t StreamPoint = 128;      // a point of a stream: its node and its edges

} // namespace velmorand::cost
