// Arbitrary bytes through the Y3D reader. A successful read must give per-submesh
// views that lie inside the sections; every element of every view is touched.
#include <cstddef>
#include <cstdint>
#include <span>

#include "velmorand/y3d/Y3DFile.h"

namespace
{

// Traps instead of using assert, so a broken condition still stops the run in a build with NDEBUG
// defined.
void Check(bool condition)
{
	if (!condition)
	{
		__builtin_trap();
	}
}

// Reads the first byte of each element, which is enough for a memory sanitizer to notice a view
// that runs past its buffer. An empty view gives 0.
template <typename T>
size_t Touch(std::span<const T> view)
{
	size_t sum = 0;
	for (const auto& element : view)
	{
		sum += *reinterpret_cast<const uint8_t*>(&element);
	}
	return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace velmorand::y3d;
	Y3DFile file;
	const auto result = file.OpenFromBuffer(std::span(data, size));
	Check(!ResultToStr(result).empty());
	// Tested in both directions: a failed open must not leave the file reporting itself as loaded.
	Check(file.IsLoaded() == (result == Y3DResult::Success));
	if (result != Y3DResult::Success)
	{
		return 0;
	}
	size_t sum = 0;
	const auto submeshes = file.GetSubmeshHeaders().size();
	Check(file.GetPrimitiveSpans().size() == submeshes);
	size_t primitives = 0;
	size_t vertices = 0;
	for (size_t i = 0; i < submeshes; ++i)
	{
		const auto p = file.GetSubmeshPrimitives(i);
		Check(p.size() == file.GetSubmeshHeaders()[i].numPrimitives);
		primitives += p.size();
		const auto v = file.GetSubmeshVertices(i);
		vertices += v.size();
		sum += Touch(p) + Touch(file.GetSubmeshBones(i)) + Touch(v) + Touch(file.GetSubmeshIndices(i)) +
		       Touch(file.GetSubmeshLookUpTables(i));
	}
	// The per-submesh counts must add up to the whole section: submeshes of 2 and 3 primitives
	// need exactly 5 primitive headers.
	Check(primitives == file.GetPrimitiveHeaders().size());
	Check(vertices == file.GetVertices().size());
	if (file.HasFootprint())
	{
		for (const auto& entry : file.GetFootprint().entries)
		{
			sum += entry.triangles.size() + entry.pixels.size();
		}
	}
	sum += file.GetUV2Data().size() + file.GetNameData().size() + file.GetExtraMetrics().size();
	return sum == 1 ? 1 : 0;
}
