#pragma once
// Resource ids: the hashed name of a resource's "{}"-formatted key, the key of
// every resource cache. Pack textures are the one exception and keep the pack's
// own numeric ids.

#include <fmt/format.h>
#include <velmorand/registry/HashedString.h>
#include <velmorand/registry/ResourceCache.h>

namespace velmorand::resources
{

using ResourceId = registry::ResourceId;

// Loader tags: read a file through the file-system service, or build from bytes
// already in memory.
struct FromDiskTag
{
};
struct FromBufferTag
{
};

// The id of a key formatted with "{}": text unchanged, integers in decimal.
template <typename Key> [[nodiscard]] ResourceId MakeResourceId(const Key& key)
{
	return registry::HashName(fmt::format("{}", key));
}

} // namespace velmorand::resources
