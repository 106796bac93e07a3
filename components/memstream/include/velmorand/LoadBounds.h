#pragma once
// What a file the game loads may make it hold, each with its bound. A file costs
// memory in proportion to the bytes it really holds: a count is bounded by the bytes
// behind it and what it builds by the game's account (LoadAccount.h), or by what a
// real file of its kind holds, an entry that names a record another entry names
// already is shared or refused, a declared size is believed only as far as the bytes
// behind it, and nothing is built that the format cannot use. Where the format lets a few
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
// Each file is bounded on its own below, and what all of them build together is
// bounded by one account (LoadAccount.h, the first rows), whatever order they load in,
// known before the first is loaded, with the level's island on a reserve of its own
// beside it: every built object is charged
// what it costs once built, CPU and GPU memory alike, as measured through the real
// loaders on their worst files (the figures in src/Common/BuiltCosts.h, measured by
// bench/costs); the memory column states those costs. The engine's own bounds live
// with the engine's code that applies them (named with each row); the readers' with
// the readers.
//
//  file and what grows      | bound                       | past it (the line logged)          | memory at most
//  -------------------------+-----------------------------+------------------------------------+--------------------
//  All the game's files (load/LoadAccount.h; the tables in src/Graphics/TableRoom.h)
//  what all files build:    | BuiltBound(): BuiltPerFile- | the file is refused as a damaged   | the bound; a .zzz
//   meshes, submeshes,      |  Byte (8) times the bytes   |  file of its kind is: "<file>: it  |  while it loads:
//   skins, footprints,      |  the game's files store     |  would build more than a game's    |  twice its stated
//   textures, buffers,      |  (each file once, a sparse  |  files may (512 MiB: 8 times the   |  size (the inflated
//   footpath entities,      |  file's holes none),        |  0.4 MiB of the files read, and at |  bytes and the
//   animations, sounds,     |  measured before the first  |  least 512 MiB)"; a folder's       |  reader's copy),
//   levels, glows           |  load, at least BuiltFloor  |  refusals said once, then counted  |  then what it
//                           |  (512 MiB); a file read     |  ("Data/Citadel/OutsideMeshes: N   |  builds
//                           |  later and not measured     |  more lines "it would build more   |
//                           |  raises it as it is read;   |  ..." were left out of the log")   |
//                           |  each object gives its      |                                    |
//                           |  charge back when it goes   |                                    |
//  the level's island: its  | IslandReserve (320 MiB, the | - (no island the format allows     | 316 MiB, beside the
//   maps, blocks and their  |  most one island costs), of |  passes it)                        |  files' bound
//   bodies                  |  its own: one stands at a   |                                    |
//                           |  time, the one it replaces  |                                    |
//                           |  gone first                 |                                    |
//  textures, vertex and     | the layer's 65535 each (its | "<file>: it would make more        | the records, free
//   index buffers made      |  16-bit handles), of which  |  textures than the N of the 65535  |  lists and queue of
//                           |  no game file takes the     |  it may still make", refused as    |  destroys grow as
//                           |  last TablesKeptFromFiles   |  above                             |  they are used
//                           |  (320): the island's and    |                                    |
//                           |  the engine's own           |                                    |
//  "rhi: cannot create      | one line a file's load, the | "<file>: N more lines ..."         | -
//   texture ...: too many   |  rest counted               |                                    |
//   textures"               |                             |                                    |
//
//  Challenge image (Scripts/Quests/challenge.chl; the costs in cvvm/CVVMFile.cpp)
//  what the image builds:   | its counts and strings no   | the image is refused for the       | the account's bound
//   global names, scripts,  |  more than its bytes hold;  |  account, not as damaged:          |  (LoadAccount.h) in
//   local names, auto-start |  what they cost once the    |  "Challenge file at <file> could   |  all: 40 bytes a
//   list, code, data, saved |  machine holds them charged |  not be loaded: the count <n> at   |  global name, 32 a
//   values, tasks, locals,  |  to the game's account as   |  byte <b>, in the <part>: it would |  local name, 21 an
//   handlers                |  they are read              |  build more than a game's files    |  instruction, 120 a
//                           |                             |  may (<bound> MiB: ...)"; the run  |  script, 1x the data
//                           |                             |  goes on without it                |
//  auto-start entries       | each starts a task, charged | a start past the machine's bounds  | the machine's table
//                           |  (the machine's bounds,     |  is refused                        |  (cvvm/CVVM.h)
//                           |  cvvm/CVVM.h)               |                                    |
//  The bytes of the file are let go once read, and the machine takes the image's lists
//  rather than copying them, so an image costs what the reader holds, once. Each list
//  and each string past its own room is charged its block as the allocator holds it
//  (HeapHeld.h).
//
//  Packs (Data/AllMeshes.g3d, Data/AllAnims.anm, the sound and music packs, Scripts/info.dat;
//  the reader in pack/PackFile.h)
//  pack blocks              | a block costs its bytes and | -                                  | the file once, 32
//                           |  two views, no copied name; |                                    |  bytes a block (68
//                           |  sorted in runs and merged  |                                    |  while ordered)
//  mesh pack texture: zero  | the size its dimensions and | "Unable to load AllMeshes.g3d:     | the account's bound,
//   fill of short pixels    |  format give (16384 x 16384 |  Invalid DDS header sizes.", and   |  at most 256 MiB a
//                           |  at most); the fills are    |  past the account "Texture <id> of |  texture; untouched
//                           |  charged to the game's      |  <n> pixel bytes, <m> of them in   |  zero pages until
//                           |  account while the pack     |  the pack: it would build more     |  drawn
//                           |  lives                      |  than a game's files may (...)"    |
//  mesh pack entries        | a view each; each entry a   | "Unable to load mesh <i> (<name>): | 16 B each, and the
//                           |  Y3D mesh (below)           |  ..." as for any mesh              |  mesh (Y3D rows)
//  animation pack Body      | an 84-byte header in the    | "Unable to load AllAnims.anm:      | the pack twice
//   entries                 |  block for each entry       |  Unrecognized Pack Block header."  |  while loading
//  sound pack samples       | 65535, 640 bytes of table   | "Unable to load sound pack ...:    | the headers; wave
//                           |  each; the wave bytes they  |  File too small to be a valid ..." |  bytes shared once,
//                           |  cover charged before they  |                                    |  charged before the
//                           |  are copied                 |                                    |  copy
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
//  keyframes                | the frame table's 4 bytes   | "Failed to open y3d animation from | 24 B a keyframe
//                           |  an entry in the image      |  buffer: File too small to be a    |  while read: 6x
//                           |                             |  valid ANM file." (the pack keeps  |  the table's bytes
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
//  .zzz inflated size       | MaxInflatedMesh (64 MiB, in | "<file>: Data is too large to      | the stated size;
//                           |  src/Common/Zlib.h), and    |  inflate" (the mesh is skipped)    |  twice it while read
//                           |  1032x the stream           |                                    |  (the inflated bytes
//                           |                             |                                    |  and the reader's
//                           |                             |                                    |  copy), the bytes let
//                           |                             |                                    |  go before the build
//  Y3D mesh                 | -                           | -                                  | 1 KiB each
//  Y3D submesh table        | y3d::kMaxSubmeshes (4096);  | "... More submeshes than a mesh    | 60 B each while read;
//                           |  each submesh that builds   |  can have." (the mesh is refused)  |  built, 2.3 KiB each
//                           |  takes a vertex and an      |                                    |  (376 B of it without
//                           |  index buffer of the tables |                                    |  the GL driver's)
//                           |  (above), all of them and   |                                    |
//                           |  their charge taken before  |                                    |
//                           |  the first is built         |                                    |
//  Y3D primitive tables     | y3d::kMaxPrimitives (65536) | "... More primitives than a mesh   | 48 B each
//   (all submeshes)         |                             |  can have." (the mesh is refused)  |
//  Y3D vertices, indices,   | the bytes behind them (runs | "... data is beyond the size of    | 1x their bytes while
//   groups, blends, bones   |  together fit in the file)  |  the file." and the like           |  read; built, 36 B a
//                           |                             |                                    |  vertex (32 in the
//                           |                             |                                    |  file), 2 B an index,
//                           |                             |                                    |  68 B a bone, 48 B a
//                           |                             |                                    |  physics hull's point
//  Y3D skins                | distinct positions, 128 KiB | "Skin texture data is beyond the   | 130 KiB each: 2 B a
//                           |  each in the file; each a   |  end of the file."                 |  texel on the GPU
//                           |  texture of the table       |                                    |
//  Y3D footprint entries    | y3d::kMaxFootprints (16);   | "... More footprints than a mesh   | 3.75 KiB each (a
//                           |  each a texture and a       |  can have." (the mesh is refused)  |  texture, a buffer, a
//                           |  vertex buffer of the       |                                    |  mesh), 2 B a texel,
//                           |  tables                     |                                    |  48 B a triangle
//  "Failed to open          | one line a mesh, the rest   | "<mesh>: N more lines "Failed to   | -
//   Y3DSubMesh", "Skipping  |  counted                    |  open Y3DSubMesh" were left out    |
//   footprint ..."          |                             |  of the log"                       |
//  .glw glows               | the bytes behind them       | "Less glow items than expected."   | 196 B each while
//                           |                             |                                    |  read; built, 52 B
//  sky .555 images          | 256 x 256 texels each       | "Sky image <file> is WxH, expected | 128 KiB each
//                           |                             |  256x256"                          |
//  mesh pack and raw        | their bytes, each a texture | refused as above                   | 4 KiB and their bytes
//   textures                |  of the table               |                                    |  (a 24-bit raw texel
//                           |                             |                                    |  4 B) each
//
//  Level scripts, landscapes (.lnd), footpaths (.fot)
//  level script text        | its bytes, held once        | -                                  | 1x the file
//  a level offered          | its name and description    | refused past the account, as above | 192 B, its path and
//                           |  charged before they are    |                                    |  the lines its name
//                           |  taken from their lines     |                                    |  and description are
//                           |                             |                                    |  taken from
//  arguments of a line      | 9, the most a command takes | "<level>:<line>: <command>:        | 9 tokens
//                           |                             |  Invalid number of script          |
//                           |                             |  arguments" (the level ends)       |
//  a line one level repeats | one line, the rest counted  | "<level>: N more lines "..." were  | -
//   (a command not carried  |                             |  left out of the log"              |
//   out, no town, no mesh)  |                             |                                    |
//  tokens, lines            | the bytes: each is charged  | -                                  | -
//  a stream point's search  | the stream's nodes in its   | "<level>:<line>:                   | the index: 4 B a
//   for its link            |  cell of 128 units and the  |  CREATE_STREAM_POINT: more points  |  node, 40 B a cell
//                           |  26 around it, at most      |  of its stream lie near it than a  |
//                           |  k_MostSearched (1024, in   |  point's link may search": the     |
//                           |  src/ECS/Components/Stream  |  point is left out, the level goes |
//                           |  .h); its search charged    |  on, the rest counted              |
//  landscapes a level loads | MaxLevelLandscapes (8, in   | "<level>:<line>: LOAD_LANDSCAPE: a | one island: checked
//                           |  src/Game.h)                |  level loads at most 8 landscapes" |  while the one it
//                           |                             |                                    |  replaces stands,
//                           |                             |                                    |  which then goes,
//                           |                             |                                    |  with its charge,
//                           |                             |                                    |  before it is built
//  objects a line makes     | the game's account (above): | "<level>:<line>: <command>: it     | what it holds
//   (trees, forests,        |  each charged as it is made |  would build more than a game's    |  (OpenGL): 320 B an
//   features, statics and   |  what it holds              |  files may (...)": the line is     |  object with a mesh,
//   mobile objects, lamps,  |  (src/Common/BuiltCosts.h), |  left out, the level goes on,      |  448 B an abode, a
//   abodes, fields, pots,   |  given back with its level; |  the rest counted ("<level>: N     |  field or a villager
//   villagers, towns and    |  the scripts' CREATE        |  more lines "it would build more   |  (its entity,
//   their beliefs, temples, |  natives alike              |  than a game's files may" were     |  components and
//   creatures, players,     |                             |  left out of the log"); a native   |  instance data,
//   footpaths and their     |                             |  ends as its error, once a         |  measured; its mesh
//   nodes, streams and      |                             |  script: "Script <name>: native    |  charged once, where
//   their points)           |                             |  CREATE failed: it would build     |  it is made); a
//                           |                             |  more ...; the script goes on      |  feature's body 1.5
//                           |                             |  after the call"                   |  KiB, a town 320 B,
//                           |                             |                                    |  a belief 96 B and
//                           |                             |                                    |  its name, a player
//                           |                             |                                    |  64 B, a footpath 96
//                           |                             |                                    |  B, a node 16 B, a
//                           |                             |                                    |  stream and a point
//                           |                             |                                    |  128 B
//  landscape records        | the bytes behind them       | "Blocks are beyond the end of the  | 1x their bytes
//                           |                             |  file." and the like               |
//  land blocks built        | those the look-up table     | "The block look-up table of <file> | 112 KiB a block (its
//                           |  names: MaxLandscapeBlocks  |  names N of its M block records:   |  record, mesh, body):
//                           |  (255, one-byte entries, in |  the others are not built"         |  28 MiB
//                           |  src/3D/LandIsland.h); a    |                                    |
//                           |  vertex buffer each         |                                    |
//  countries, materials     | MaxLandscapeCountries (16), | - (the rest are read, not used)    | 128 KiB a layer: 32
//                           |  MaxLandscapeMaterials 256  |                                    |  MiB
//  height map, footprints   | the 32 x 32 grid            | "Land block <i> lies outside the   | 529 x 529 bytes; 8192
//                           |                             |  32 x 32 grid"                     |  x 8192 RGBA8 (256
//                           |                             |                                    |  MiB): an island at
//                           |                             |                                    |  most 316 MiB
//  footpath node entries    | MaxFootpathNodes (262144,   | "<level>: footpath file <file>:    | 44 B each while
//                           |  the footpath bounds in     |                                    |  read: 12 MB
//                           |  src/Serializer/GameThing-  |  More footpath nodes than a        |
//                           |  Serializer.h)              |  footpath file can have (262144)   |
//                           |                             |  at 0x<offset>"                    |
//  footpath list entries    | MaxFootpaths (65536)        | "... More footpaths than ..."      | 40 B each, an entity
//                           |                             |                                    |  each: 8 MB
//  saved footpath links     | MaxFootpathLinks (65536)    | "... More saved footpath links     | 72 B each, an entity
//                           |                             |  than ..."                         |  each: 9 MB
//  footpath entities' nodes | MaxFootpathNodes and the    | "Footpath file <file> names its    | 12 B a node, 4 B a
//   and link entries        |  file's bytes, as many      |  footpaths too often: ..."         |  link entry, 96 B an
//                           |  MaxFootpathLinkEntries     |                                    |  entity (14.5 B a
//                           |  (src/ECS/Archetypes/Foot-  |                                    |  node in all, 60 a
//                           |  pathArchetype.h)           |                                    |  footpath): 4 MB and
//                           |                             |                                    |  the entities
//  "Failed checksum"        | one line a file, the rest   | "<file>: N more lines "Failed      | -
//                           |  counted                    |  checksum" were left out ..."      |
//  A level is read once and handed to the lexer, not copied. A landscape builds only
//  what its look-up table names; the records it does not name are read and let go.
//
//  A frame (what its draws make the GL driver hold; components/rhi, velmorand/rhi/Binned.h)
//  what a frame's draws     | kBinnedPiece (128 MiB) a    | - (the draw goes on in its next    | kBinnedBound (256
//   make the driver bin     |  piece, counted 1 KiB a     |  piece; the frame is drawn whole,  |  MiB): the pieces
//   (a primitive's setup    |  primitive and 24 B a 64 x  |  the same image)                   |  not rasterised yet
//   and a command in each   |  64 tile of its target, as  |                                    |  and the one being
//   tile it touches) until  |  if it covered the view;    |                                    |  binned, whatever
//   it is rasterised        |  then a fence; the oldest   |                                    |  the level holds and
//                           |  piece waited for while     |                                    |  the window's size
//                           |  those held would pass the  |                                    |
//                           |  bound                      |                                    |
