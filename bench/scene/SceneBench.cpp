// Run by hand: scripts/build.sh bench && build/bench/bin/scene_bench
// Ratios to read, all from the same run:
// - SceneFrame/N against DirectFrame/N (goal: within 1.2x) and against EmptyFrame:
//   one frame of N entities over 100 meshes on offscreen OpenGL, through the
//   rendering system and the scene passes, or the same instances submitted to the
//   layer by hand.
// - PrepareDraw/N against PlainMatrices/N (goal: within 2x): the draw-list rebuild
//   on Noop against a loop writing the same matrices into a vector.
// - The counters "draws" and "drawsPerMesh" of SceneFrame: the layer's draw calls
//   of the frame, the same for 100 and 10,000 entities of the same meshes.

#include "Camera/Camera.h"
#include "ECS/Components/Mesh.h"
#include "ECS/Components/Transform.h"
#include "ECS/Registry.h"
#include "ECS/Systems/RenderContext.h"
#include "ECS/Systems/RenderingSystem.h"
#include "ECS/Systems/RenderingSystemCommon.h"
#include "Graphics/IndexBuffer.h"
#include "Graphics/Mesh.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderProgram.h"
#include "Graphics/VertexBuffer.h"
#include "Graphics/Y3DMesh.h"
#include "Graphics/Y3DSubMesh.h"
#include "Locator.h"
#include "Resources/Resources.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/gtc/type_ptr.hpp>
#include <iterator>
#include <vector>
#include <velmorand/rhi/Memory.h>
#include <velmorand/rhi/Rhi.h>
#include <velmorand/rhi/VertexLayout.h>
#include <velmorand/y3d/Y3DFile.h>

namespace
{
using namespace velmorand;

constexpr uint32_t kMeshes = 100;
constexpr uint16_t kSide = 256;
constexpr uint64_t kOpaque =
    rhi::kStateWriteRgb | rhi::kStateWriteA | rhi::kStateWriteZ | rhi::kStateDepthTestGreater | rhi::kStateMsaa;

class BenchWindowing final : public windowing::WindowingInterface
{
public:
	explicit BenchWindowing(SDL_Window* window) : _window(window) {}
	[[nodiscard]] SDL_Window* GetWindow() const override { return _window; }
	[[nodiscard]] windowing::NativeHandles GetNativeHandles() const override { return { _window, nullptr }; }
	[[nodiscard]] uint32_t GetWindowId() const override { return 1; }
	[[nodiscard]] glm::ivec2 GetSize() const override { return { kSide, kSide }; }
	[[nodiscard]] float GetAspectRatio() const override { return 1.0f; }
	void SetDisplayMode(windowing::DisplayMode) override {}

private:
	SDL_Window* _window;
};

// A unit cube of one untextured primitive, as a Y3D file in memory.
std::vector<uint8_t> CubeBytes()
{
	y3d::Y3DFile file;
	y3d::Y3DSubmeshHeader submesh {};
	submesh.flags.lodMask = 1;
	submesh.numPrimitives = 1;
	file.AddSubmesh(submesh);
	y3d::Y3DPrimitiveHeader primitive {};
	primitive.materialType = y3d::Y3DMaterialType::Smooth;
	primitive.skinId = 0xFFFFFFFF;
	primitive.numVertices = 8;
	primitive.numTriangles = 12;
	file.AddPrimitives(std::span(&primitive, 1));
	std::array<y3d::Y3DVertex, 8> vertices {};
	for (int i = 0; i < 8; ++i)
	{
		vertices[i] = { { (i & 1) ? 0.4f : -0.4f, (i & 2) ? 0.4f : -0.4f, (i & 4) ? 0.4f : -0.4f },
			            { 0, 0 },
			            { 0, 1, 0 } };
	}
	file.AddVertices(vertices);
	const std::array<uint16_t, 36> indices { 0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
		                                     2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3 };
	file.AddIndices(indices);
	// Only the file writer completes the header and offsets.
	const auto path = std::filesystem::temp_directory_path() / "scene_bench_cube.y3d";
	if (file.Write(path) != y3d::Y3DResult::Success)
	{
		return {};
	}
	std::ifstream in(path, std::ios::binary);
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::filesystem::remove(path);
	return bytes;
}

// Entity i: mesh i mod 100, on a square grid in front of the camera.
ecs::components::Transform Placement(uint32_t i, uint32_t count)
{
	const auto side = static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<float>(count))));
	const float spacing = 100.0f / static_cast<float>(side);
	ecs::components::Transform transform;
	transform.position = { (static_cast<float>(i % side) - side / 2.0f) * spacing,
		                   (static_cast<float>(i / side) - side / 2.0f) * spacing, 0.0f };
	transform.scale = glm::vec3(spacing);
	return transform;
}

// The engine services a frame needs: a renderer of the given type (on a hidden
// offscreen window for OpenGL), the mesh cache with 100 cubes, a registry and
// the world's rendering system.
class Scene
{
public:
	Scene(rhi::RendererType type, uint32_t entities)
	{
		if (type == rhi::RendererType::OpenGL)
		{
			setenv("SDL_VIDEODRIVER", "offscreen", 0);
			SDL_InitSubSystem(SDL_INIT_VIDEO);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
			SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
			SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
			_window = SDL_CreateWindow("scene_bench", 0, 0, kSide, kSide, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
			if (_window == nullptr)
			{
				return;
			}
			Locator::windowing.emplace<BenchWindowing>(_window);
		}
		auto renderer = graphics::RendererInterface::Create(type, false);
		if (!renderer)
		{
			return;
		}
		renderer->ConfigureView(graphics::RenderViewId::Main, { kSide, kSide }, 0x274659ff);
		Locator::renderer.set(std::move(renderer));
		auto& resources = Locator::resources.emplace<resources::Resources>();
		const auto bytes = CubeBytes();
		for (uint32_t id = 0; id < kMeshes; ++id)
		{
			auto mesh = std::make_shared<graphics::Y3DMesh>("cube");
			if (!mesh->LoadFromBuffer(bytes) || mesh->GetSubMeshes().empty())
			{
				return;
			}
			resources.GetMeshes().Insert(id, mesh);
		}
		auto& registry = Locator::ecsRegistry.emplace();
		for (uint32_t i = 0; i < entities; ++i)
		{
			const auto entity = registry.Create();
			registry.Emplace<ecs::components::Mesh>(entity, i % kMeshes);
			registry.Emplace<ecs::components::Transform>(entity, Placement(i, entities));
		}
		Locator::renderingSystem.emplace<ecs::systems::RenderingSystem>();
		camera = std::make_unique<Camera>(glm::vec3(0.0f));
		camera->SetOrigin({ 0, 0, -90 });
		camera->SetProjectionMatrixPerspective(90.0f, 1.0f, 1.0f, 1000.0f);
		ok = true;
	}
	~Scene()
	{
		camera.reset();
		ShutDownServices();
		if (_window != nullptr)
		{
			SDL_DestroyWindow(_window);
		}
	}
	Scene(const Scene&) = delete;
	Scene& operator=(const Scene&) = delete;

	[[nodiscard]] graphics::Renderer& Renderer() const
	{
		return static_cast<graphics::Renderer&>(Locator::renderer.value());
	}
	// Only the entities: the direct frame draws nothing else.
	[[nodiscard]] graphics::DrawSceneDesc Desc() const
	{
		graphics::DrawSceneDesc desc;
		desc.camera = camera.get();
		desc.entities = &Locator::ecsRegistry.value();
		desc.drawSky = desc.drawWater = desc.drawIsland = desc.drawSprites = desc.drawTestModel = false;
		desc.drawDebugCross = false;
		return desc;
	}

	bool ok = false;
	std::unique_ptr<Camera> camera;

private:
	SDL_Window* _window = nullptr;
};

// The read-back waits for the device, so the frame's GPU work is counted too; a
// path that is not a PNG makes the callback write nothing.
void SyncedFrame()
{
	rhi::requestScreenShot({}, "sync.none");
	rhi::frame();
}

void EmptyFrame(benchmark::State& state)
{
	Scene scene(rhi::RendererType::OpenGL, 0);
	if (!scene.ok)
	{
		state.SkipWithError("no OpenGL device or no mesh");
		return;
	}
	for (auto _ : state)
	{
		rhi::touch(static_cast<rhi::ViewId>(graphics::RenderViewId::Main));
		SyncedFrame();
	}
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond);

void SceneFrame(benchmark::State& state)
{
	const auto count = static_cast<uint32_t>(state.range(0));
	Scene scene(rhi::RendererType::OpenGL, count);
	if (!scene.ok)
	{
		state.SkipWithError("no OpenGL device or no mesh");
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	auto& system = Locator::renderingSystem.value();
	const auto desc = scene.Desc();
	for (auto _ : state)
	{
		registry.SetDirty();
		system.PrepareDraw(false, false, false);
		scene.Renderer().DrawScene(desc);
		SyncedFrame();
	}
	const uint32_t draws = rhi::getStats()->numDraw;
	state.counters["draws"] = draws;
	state.counters["drawsPerMesh"] = static_cast<double>(draws) / std::min(count, kMeshes);
}
BENCHMARK(SceneFrame)->Arg(100)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The same instances by hand: the matrices grouped by mesh into one array, one
// upload, then per mesh the uniforms, buffers, instance range and submit that the
// scene's mesh draw makes.
void DirectFrame(benchmark::State& state)
{
	const auto count = static_cast<uint32_t>(state.range(0));
	Scene scene(rhi::RendererType::OpenGL, count);
	if (!scene.ok)
	{
		state.SkipWithError("no OpenGL device or no mesh");
		return;
	}
	const auto& renderer = scene.Renderer();
	const graphics::ShaderProgram& program = *renderer.GetShaderManager().GetShader("ObjectInstanced");
	auto& meshes = Locator::resources.value().GetMeshes();
	std::vector<ecs::components::Transform> transforms;
	for (uint32_t i = 0; i < count; ++i)
	{
		transforms.push_back(Placement(i, count));
	}
	const auto instances = rhi::createDynamicVertexBuffer(count, ecs::systems::InstanceLayout());
	std::vector<glm::mat4> matrices(count);
	const auto perMesh = (count + kMeshes - 1) / kMeshes;
	const glm::mat4 identity { 1.0f };
	const glm::vec4 skyAlphaThreshold { 0.0f };
	const auto view = static_cast<rhi::ViewId>(graphics::RenderViewId::Main);
	for (auto _ : state)
	{
		for (uint32_t i = 0; i < count; ++i)
		{
			const auto& t = transforms[i];
			matrices[(i % kMeshes) * perMesh + i / kMeshes] =
			    ecs::systems::ModelMatrix(t.position, t.rotation, t.scale);
		}
		rhi::update(instances, 0, rhi::makeRef(matrices.data(), static_cast<uint32_t>(count * sizeof(glm::mat4))));
		rhi::touch(view);
		renderer.GetShaderManager().SetCamera(view, *scene.camera);
		for (uint32_t id = 0; id < kMeshes && id < count; ++id)
		{
			const auto& mesh = *meshes.Handle(id)->GetSubMeshes().front()->GetMesh();
			const uint32_t first = id * perMesh;
			const uint32_t n = std::min(perMesh, count - std::min(count, first));
			rhi::setTransform(glm::value_ptr(identity), 1);
			program.SetUniformValue("u_skyAlphaThreshold", &skyAlphaThreshold);
			rhi::setInstanceDataBuffer(instances, first, n);
			rhi::setIndexBuffer(mesh.GetIndexBuffer()->GetHandle(), 0, mesh.GetIndexBuffer()->GetCount());
			rhi::setVertexBuffer(0, mesh.GetVertexBuffer().GetHandle());
			rhi::setState(kOpaque);
			rhi::submit(view, program.GetRawHandle(), 0, rhi::kDiscardAll);
		}
		SyncedFrame();
	}
	rhi::destroy(instances);
}
BENCHMARK(DirectFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void PrepareDraw(benchmark::State& state)
{
	const auto count = static_cast<uint32_t>(state.range(0));
	Scene scene(rhi::RendererType::Noop, count);
	if (!scene.ok)
	{
		state.SkipWithError("no mesh");
		return;
	}
	auto& registry = Locator::ecsRegistry.value();
	auto& system = Locator::renderingSystem.value();
	uint32_t frames = 0;
	for (auto _ : state)
	{
		registry.SetDirty();
		system.PrepareDraw(false, false, false);
		if (++frames % 64 == 0)
		{
			rhi::frame(); // the updates do not pile up in one frame
		}
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(PrepareDraw)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void PlainMatrices(benchmark::State& state)
{
	const auto count = static_cast<uint32_t>(state.range(0));
	std::vector<ecs::components::Transform> transforms;
	for (uint32_t i = 0; i < count; ++i)
	{
		transforms.push_back(Placement(i, count));
	}
	std::vector<glm::mat4> matrices(count);
	for (auto _ : state)
	{
		for (uint32_t i = 0; i < count; ++i)
		{
			const auto& t = transforms[i];
			matrices[i] = ecs::systems::ModelMatrix(t.position, t.rotation, t.scale);
		}
		benchmark::DoNotOptimize(matrices.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(PlainMatrices)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
