// Run by hand: scripts/build.sh bench && build/bench/bin/gui_mesh_bench
// Ratios to read: MeshViewerOpen/10000 against MeshViewerClosed/10000 (the cost of
// the open window over a long mesh list; the goal is 2x), and MeshViewerOpen/10000
// against MeshViewerOpen/100 (what the list's length costs).
//
// Each iteration is one GUI frame as the engine runs it, Loop then Draw, followed
// by the layer's frame so the transient buffers start empty every time.

#include "Graphics/Y3DMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "fixtures/Y3DBuilder.h"
#include "gui/GuiOnNoop.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace
{
using namespace velmorand;

// The GUI with a mesh cache of `meshes` one-triangle meshes.
class MeshViewerSession
{
public:
	explicit MeshViewerSession(int64_t meshes)
	{
		auto& resources = Locator::resources.emplace<resources::Resources>();
		testing::Y3DPrimitiveSpec triangle;
		triangle.vertices = { { { 0, 0, 0 } }, { { 1, 0, 0 } }, { { 0, 1, 0 } } };
		triangle.indices = { 0, 1, 2 };
		testing::Y3DSpec spec;
		spec.extraFlags = 0x1000;
		spec.submeshes = { { 0x20000000, { triangle }, {} } };
		const auto bytes = testing::BuildY3D(spec).bytes;
		for (int64_t i = 0; i < meshes; ++i)
		{
			resources.GetMeshes().Load(static_cast<size_t>(i), fmt::format("mesh{:05}", i), bytes);
		}
	}
	~MeshViewerSession() { Locator::resources.reset(); }
	MeshViewerSession(const MeshViewerSession&) = delete;
	MeshViewerSession& operator=(const MeshViewerSession&) = delete;

	bench::GuiOnNoop gui;
};

void MeshViewerClosed(benchmark::State& state)
{
	const MeshViewerSession session(state.range(0));
	session.gui.Run(state);
}
BENCHMARK(MeshViewerClosed)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void MeshViewerOpen(benchmark::State& state)
{
	const MeshViewerSession session(state.range(0));
	session.gui.Gui().FindWindow("MeshPack Viewer")->Open();
	session.gui.Run(state);
}
BENCHMARK(MeshViewerOpen)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
