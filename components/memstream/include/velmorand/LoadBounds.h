#pragma once
// What a file the game loads may make it hold, each with its bound. A file costs
// memory in proportion to the bytes it really holds: a count is bounded by what a real
// file of its kind holds, an entry that names a record another entry names already
// is shared or refused, a declared size is believed only as far as the bytes behind
// it, and nothing is built that the format cannot use. Where the format lets a few
// bytes stand for more (an inflated mesh, a texture's declared size, a landscape's
// blocks) the bound is the most a real file of that kind can use, stated below. The
// size of a file itself is never bounded: installed packs and music run to hundreds of
// MB.
//
// A load charges its work (LoadWork.h), so a quit is obeyed inside any file's load; a
// line one file causes again and again is logged once and then counted, and the count
// is said with the file's name at the end of its load; memory that runs out names the
// file ("<file>: not enough memory to load it").
//
//  file and what grows      | bound                       | past it (the line logged)          | memory at most
//  -------------------------+-----------------------------+------------------------------------+--------------------
//  Challenge image (Scripts/Quests/challenge.chl; the counts in cvvm/CVVMFile.h)
//  global names             | MaxGlobalNames (65536)      | the image is refused: "Challenge   | 3 MB: 40 bytes a
//                           |                             |  file at <file> could not be       |  name and its
//                           |                             |  loaded: not a valid CVVM image:   |  variable
//                           |                             |  the count <n> at byte <b>, in the |
//                           |                             |  <part>, is more than the <bound>  |
//                           |                             |  an image may hold"; the run goes  |
//                           |                             |  on without it                     |
//  scripts                  | MaxScripts (65536)          | refused, as above                  | 8 MB: 120 bytes each
//  local names of all the   | MaxLocalNames (2M)          | refused: "... takes the local      | 64 MB: 32 bytes a
//   scripts                 |                             |  names of the scripts past ..."    |  name
//  auto-start list          | MaxAutostart (128K)         | refused, as above; each entry      | 512 KB, and the tasks
//                           |                             |  starts a task (the machine's      |  it starts (the
//                           |                             |  bounds, cvvm/CVVM.h)              |  machine's table)
//  code, data section       | their bytes                 | cannot grow past them              | 1.05 times the bytes
//  saved global values      | MaxSavedValues (64K + 1)    | refused, as above                  | 3 MB
//  saved tasks, their       | MaxSavedTasks (65536),      | refused, as above                  | 70 MB: 1 KB a task
//   locals and handlers     |  MaxSavedLocals (4M) in     |                                    |  with its script's
//                           |  all, MaxSavedHandlers (32) |                                    |  names; a local 40
//                           |  a task                     |                                    |  bytes (7 times its)
//  The bytes of the file are let go once read, and the machine takes the image's lists
//  rather than copying them, so an image costs what the reader holds, once.
//
//  Packs (Data/AllMeshes.g3d, Data/AllAnims.anm, the sound and music packs, Scripts/info.dat;
//  the reader in pack/PackFile.h)
//  pack blocks              | a block costs its bytes and | -                                  | the file once, 32
//                           |  two views, no copied name; |                                    |  bytes a block (68
//                           |  sorted in runs and merged  |                                    |  while ordered)
//  mesh pack texture: zero  | the pixel bytes it holds,   | "Unable to load AllMeshes.g3d:     | twice its bytes
//   fill of short pixels    |  or MaxTextureZeroFill      |  Invalid DDS header sizes."        |
//  mesh pack entries        | a view each; each entry a   | "Unable to load mesh <i> (<name>): | 16 B each, and the
//                           |  Y3D mesh (below)           |  ..." as for any mesh              |  mesh (Y3D rows)
//  animation pack Body      | an 84-byte header in the    | "Unable to load AllAnims.anm:      | the pack twice
//   entries                 |  block for each entry       |  Unrecognized Pack Block header."  |  while loading
//  sound pack samples       | 65535, 640 bytes of table   | "Unable to load sound pack ...:    | the headers; wave
//                           |  each                       |  File too small to be a valid ..." |  bytes shared once
//  a sound decoded (its     | 600 s (kLongestSoundSeconds | "Unable to decode sound: <sound>,  | 600 s of 48 kHz
//   files together)         |  in AudioDecoderInterface   |  entry <i> of <n>: The sound is    |  stereo: 110 MB
//                           |  .h); rates past 48 kHz     |  longer than 600 seconds"; files   |
//                           |  count as 48 kHz            |  that together pass it are cut:    |
//                           |                             |  "<sound> is cut in entry <i> of   |
//                           |                             |  <n>: the sound is longer than 600 |
//                           |                             |  seconds"                          |
//  music packs              | the sample table, read when | "Unable to load music ...: ...";   | the table while it
//                           |  a track plays; the wave    |  an entry that does not decode,    |  is read; then 16 B
//                           |  bytes read from the file   |  once: "Unable to decode sound:    |  an entry and 0.5
//                           |  as it plays, into          |  <pack>, entry <i> of <n>: <why>"  |  MB, whatever the
//                           |  kMusicBuffers (4) of       |                                    |  track's length
//                           |  kMusicBufferSamples        |                                    |
//                           |  (32768); at most           |                                    |
//                           |  kMusicEntriesPerUpdate     |                                    |
//                           |  (16) entries opened an     |                                    |
//                           |  update (Audio/MusicStream) |                                    |
//  info.dat Info block      | the size of version 1.0 or  | "Info block size does not match    | the image, once
//                           |  1.2, nothing else          |  that of GInfo ..."                |
//
//  Animations (the entries of Data/AllAnims.anm, Data/Misc/coffre.anm; the count in anm/ANMFile.h)
//  keyframes                | anm::kMaxKeyframes (65536)  | "Failed to open y3d animation from | 24 B a keyframe
//                           |  in the frame table         |  buffer: File too small to be a    |  while read, at
//                           |                             |  valid ANM file." (the pack keeps  |  most 1.5 MB
//                           |                             |  the slot); from filesystem for a  |
//                           |                             |  loose file, which ends start-up   |
//  keyframes that name one  | shared: its bones read and  | -                                  | once
//   body again              |  widened once               |                                    |
//  keyframes no time can    | not made (see Y3DAnim's     | -                                  | -
//   sample                  |  Load)                      |                                    |
//  bones                    | the bytes behind them: the  | "File too small to be a valid ANM  | 1.33x their bytes
//                           |  distinct bodies fit in it  |  file."                            |  (48 B to 64 B)
//  "Failed to open y3d      | one line a pack, the rest   | "AllAnims.anm: N more lines ..."   | -
//   animation from buffer"  |  counted                    |                                    |
//
//  Y3D meshes (temple .zzz, temple glows .glw, mesh pack entries, creature, fixed and sky
//  meshes, sky .555; the counts in y3d/Y3DFile.h)
//  .zzz inflated size       | MaxInflatedMesh (64 MiB),   | "<file>: Data is too large to      | the stated size
//                           | and 1032x the stream        |  inflate" (the mesh is skipped)    |
//  Y3D submesh table        | y3d::kMaxSubmeshes (4096)   | "... More submeshes than a mesh    | 60 B each
//                           |                             |  can have." (the mesh is refused)  |
//  Y3D primitive tables     | y3d::kMaxPrimitives (65536) | "... More primitives than a mesh   | 48 B each
//   (all submeshes)         |                             |  can have." (the mesh is refused)  |
//  Y3D vertices, indices,   | the bytes behind them (runs | "... data is beyond the size of    | 1x their bytes
//   groups, blends, bones   |  together fit in the file)  |  the file." and the like           |  (GPU: 1.2x)
//  Y3D skins                | distinct positions, 128 KiB | "Skin texture data is beyond the   | 1x their bytes
//                           |  each in the file           |  end of the file."                 |
//  Y3D footprint entries    | 12 bytes of footprint each  | "Footprint ... go beyond ..."      | ~6x their bytes
//  "Failed to open          | one line a mesh, the rest   | "<mesh>: N more lines "Failed to   | -
//   Y3DSubMesh", "Skipping  |  counted                    |  open Y3DSubMesh" were left out    |
//   footprint ..."          |                             |  of the log"                       |
//  .glw glows               | the bytes behind them       | "Less glow items than expected."   | 196 B each
//  sky .555 images          | 256 x 256 texels each       | "Sky image <file> is WxH, expected | 128 KiB each
//                           |                             |  256x256"                          |
//
//  Level scripts, landscapes (.lnd), footpaths (.fot)
//  level script text        | its bytes, held once        | -                                  | 1x the file
//  arguments of a line      | 9, the most a command takes | "<level>:<line>: <command>:        | 9 tokens
//                           |                             |  Invalid number of script          |
//                           |                             |  arguments" (the level ends)       |
//  a line one level repeats | one line, the rest counted  | "<level>: N more lines "..." were  | -
//   (a command not carried  |                             |  left out of the log"              |
//   out, no town, no mesh)  |                             |                                    |
//  tokens, lines            | the bytes: each is charged  | -                                  | -
//  landscapes a level loads | MaxLevelLandscapes (8)      | "<level>:<line>: LOAD_LANDSCAPE: a | one island, each
//                           |                             |  level loads at most 8 landscapes" |  replacing the last
//  entities a line makes    | a line's own few            | -                                  | 4-5x the lines (Noop)
//  landscape records        | the bytes behind them       | "Blocks are beyond the end of the  | 1x their bytes
//                           |                             |  file." and the like               |
//  land blocks built        | those the look-up table     | "The block look-up table of <file> | 140 KiB a block (its
//                           |  names: MaxLandscapeBlocks  |  names N of its M block records:   |  mesh, its body):
//                           |  (255, one-byte entries)    |  the others are not built"         |  35 MB
//  countries, materials     | MaxLandscapeCountries (16), | - (the rest are read, not used)    | 32 MiB of layers
//                           |  MaxLandscapeMaterials 256  |                                    |
//  height map, footprints   | the 32 x 32 grid            | "Land block <i> lies outside the   | 529 x 529 bytes; 8192
//                           |                             |  32 x 32 grid"                     |  x 8192 RGBA8 (256
//                           |                             |                                    |  MiB)
//  footpath node entries    | MaxFootpathNodes (262144)   | "<level>: footpath file <file>:    | 44 B each: 12 MB
//                           |                             |  More footpath nodes than a        |
//                           |                             |  footpath file can have (262144)   |
//                           |                             |  at 0x<offset>"                    |
//  footpath list entries    | MaxFootpaths (65536)        | "... More footpaths than ..."      | 40 B each, an entity
//                           |                             |                                    |  each: 8 MB
//  saved footpath links     | MaxFootpathLinks (65536)    | "... More saved footpath links     | 72 B each, an entity
//                           |                             |  than ..."                         |  each: 9 MB
//  footpath entities' nodes | MaxFootpathNodes and the    | "Footpath file <file> names its    | 12 B a node, 4 B a
//   and link entries        |  file's bytes, as many      |  footpaths too often: ..."         |  link entry: 4 MB
//                           |  MaxFootpathLinkEntries     |                                    |
//  "Failed checksum"        | one line a file, the rest   | "<file>: N more lines "Failed      | -
//                           |  counted                    |  checksum" were left out ..."      |
//  A level is read once and handed to the lexer, not copied. A landscape builds only
//  what its look-up table names; the records it does not name are read and let go.

#include <cstddef>
#include <cstdint>

namespace velmorand::load
{

// Different lines of one file remembered for counting; past it a new line is only
// counted among the rest.
inline constexpr std::size_t MaxCountedLines = 64;

// Packs. The zero fill a mesh pack texture may have beyond the pixel bytes it holds.
inline constexpr uint64_t MaxTextureZeroFill = 64;

// Y3D meshes. The most a compressed (.zzz) mesh may inflate to: a temple mesh of
// several submeshes at their 65536 vertices each, with its skins, is well below it.
inline constexpr uint64_t MaxInflatedMesh = 64ull * 1024 * 1024;

// Level scripts, landscapes, footpaths.
// A landscape's blocks are named by one-byte look-up entries, its countries by four
// bits of a cell and its materials by one byte of a country's entry: what lies past
// these is never built.
// A level names its one landscape; each more replaces the one before, loaded whole.
inline constexpr uint32_t MaxLevelLandscapes = 8;
inline constexpr std::size_t MaxLandscapeBlocks = 255;
inline constexpr std::size_t MaxLandscapeCountries = 16;
inline constexpr std::size_t MaxLandscapeMaterials = 256;
// The entries of a footpath file's lists, in all its lists together (a record named
// again counts each time): nodes, one for each cell of the 512 x 512 island; footpaths
// (the file's list and its links' lists) and saved links, far more than an island
// has room for.
inline constexpr uint64_t MaxFootpathNodes = 512 * 512;
inline constexpr uint64_t MaxFootpaths = 65536;
inline constexpr uint64_t MaxFootpathLinks = 65536;
// What the footpath entities hold in all: nodes, at most MaxFootpathNodes and no more
// than the file's bytes, and as many entries of their links (saved links that name
// one link share its list in the file, not in their entities).
inline constexpr uint64_t MaxFootpathLinkEntries = MaxFootpathNodes;

} // namespace velmorand::load
