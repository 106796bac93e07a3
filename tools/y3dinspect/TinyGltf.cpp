// The tinygltf implementation, compiled here once.

#define TINYGLTF_IMPLEMENTATION
#include "Gltf.h"
