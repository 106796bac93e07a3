// Run by hand: scripts/build.sh bench && build/bench/bin/rhi_bench
// Ratios to read: GlInstancedCubes and GlSeparateDraws against GlEmptyFrame;
// NoopSubmit against PlainCall.

#include <SDL.h>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>
#include <velmorand/rhi/Rhi.h>

namespace
{
using namespace velmorand::rhi;

// Measures what a draw costs through the rendering layer, on a real OpenGL device and on the Noop
// renderer. The OpenGL benchmarks open a hidden window, create their resources, record draws and
// end each frame with a screenshot request, then destroy the resources before the device closes.
// One draws many cubes with a single submit, another submits each cube by itself, and an empty
// frame gives the fixed cost to subtract. On Noop only the processor's side of a submit is left,
// set beside a bare function call.
constexpr const char* kVs = R"(#version 330 core
in vec3 a_position;
in vec4 i_data0;
in vec4 i_data1;
in vec4 i_data2;
in vec4 i_data3;
uniform mat4 u_viewProj;
void main() { gl_Position = u_viewProj * (mat4(i_data0, i_data1, i_data2, i_data3) * vec4(a_position, 1.0)); }
)";
// The benchmarks set only u_color by hand; this matrix has to come from the layer, out of the
// view's transform and the setTransform of the draw.
constexpr const char* kVsSingle = R"(#version 330 core
in vec3 a_position;
uniform mat4 u_modelViewProj;
void main() { gl_Position = u_modelViewProj * vec4(a_position, 1.0); }
)";
constexpr const char* kFs = R"(#version 330 core
uniform vec4 u_color;
out vec4 fragColor;
void main() { fragColor = u_color; }
)";

ProgramHandle Program(const char* vs, const char* fs)
{
	const std::string v = makeShaderBlob(ShaderStage::Vertex, vs);
	const std::string f = makeShaderBlob(ShaderStage::Fragment, fs);
	// The strings die on return, so their bytes are passed through copy and not by reference. The
	// shader handles are not kept, which leaves callers with just the program to destroy.
	return createProgram(createShader(copy(v.data(), static_cast<uint32_t>(v.size()))),
	                     createShader(copy(f.data(), static_cast<uint32_t>(f.size()))), true);
}

// Plain handles without a destructor: whoever calls MakeCube must destroy both before the layer
// shuts down.
struct Cube
{
	VertexBufferHandle vertices;
	IndexBufferHandle indices;
};

Cube MakeCube()
{
	// Eight corners of three floats, 96 bytes in all, make a cube 2 units wide. The 36 indices
	// form 12 triangles that share these corners.
	const std::array<float, 24> corners = { -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
		                                    -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1 };
	const std::array<uint16_t, 36> indices = { 0, 1, 2, 2, 3, 0, 4, 6, 5, 6, 4, 7, 0, 4, 5, 5, 1, 0,
		                                       3, 2, 6, 6, 7, 3, 0, 3, 7, 7, 4, 0, 1, 5, 6, 6, 2, 1 };
	VertexLayout layout;
	layout.begin().add(Attrib::Position, 3, AttribType::Float).end();
	return { createVertexBuffer(copy(corners.data(), sizeof(corners)), layout),
		     createIndexBuffer(copy(indices.data(), sizeof(indices))) };
}

// Ties the window and the layer to one scope. Callers must test ok before any other call, and must
// declare the device ahead of their resources.
class GlDevice
{
public:
	GlDevice()
	{
		// The final 0 keeps a driver already chosen in the environment. It must come before SDL
		// starts its video part, which reads the variable.
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		SDL_InitSubSystem(SDL_INIT_VIDEO);
		SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
		_window = SDL_CreateWindow("rhi_bench", 0, 0, 256, 256, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		Init desc;
		desc.type = RendererType::OpenGL;
		desc.platformData.nwh = _window;
		desc.resolution.width = 256;
		desc.resolution.height = 256;
		ok = _window != nullptr && init(desc);
		if (ok)
		{
			// Depth is cleared to 0 because the draws pass on greater depth; cleared to 1, no
			// fragment could pass.
			setViewClear(0, kClearColor | kClearDepth, 0x274659ff, 0.0f);
			setViewRect(0, 0, 0, 256, 256);
			// From 200 units away with a field of view of 1 radian, about 109 units show on each
			// side of the centre, so both cube grids fit in the picture.
			const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 200), glm::vec3(0), glm::vec3(0, 1, 0));
			const glm::mat4 proj = glm::perspective(1.0f, 1.0f, 1.0f, 1000.0f);
			setViewTransform(0, glm::value_ptr(view), glm::value_ptr(proj));
		}
	}
	~GlDevice()
	{
		if (ok)
		{
			// The layer goes first, as it was started on this window. After a failed init only the
			// window is left to destroy.
			shutdown();
		}
		if (_window != nullptr)
		{
			SDL_DestroyWindow(_window);
		}
	}
	bool ok = false;

private:
	SDL_Window* _window = nullptr;
};

void GlEmptyFrame(benchmark::State& state)
{
	GlDevice device;
	if (!device.ok)
	{
		state.SkipWithError("no OpenGL device");
		return;
	}
	for (auto _ : state)
	{
		// Nothing is submitted here, so the view is touched to have it processed, clear included.
		touch(0);
		// The read-back waits for the device, so the frame's GPU work is counted too.
		requestScreenShot({}, "unused.png");
		frame();
	}
}
BENCHMARK(GlEmptyFrame)->Unit(benchmark::kMillisecond);

void GlInstancedCubes(benchmark::State& state)
{
	GlDevice device;
	if (!device.ok)
	{
		state.SkipWithError("no OpenGL device");
		return;
	}
	const ProgramHandle program = Program(kVs, kFs);
	const UniformHandle color = createUniform("u_color", UniformType::Vec4);
	const Cube cube = MakeCube();
	constexpr uint32_t kCount = 10000;
	std::vector<glm::mat4> matrices(kCount);
	for (uint32_t i = 0; i < kCount; ++i)
	{
		// A grid of 100 by 100, one unit apart: cube 1234 lands at x = 34 - 50 = -16 and y = 12 -
		// 50 = -38.
		matrices[i] = glm::translate(glm::mat4(1.0f), glm::vec3(float(i % 100) - 50, float(i / 100) - 50, 0));
	}
	VertexLayout instanceLayout;
	// Four attributes of four floats make 64 bytes, the size of one glm::mat4. The two must stay
	// equal, or each instance after the first would be read from the wrong offset.
	instanceLayout.begin()
	    .add(Attrib::TexCoord7, 4, AttribType::Float)
	    .add(Attrib::TexCoord6, 4, AttribType::Float)
	    .add(Attrib::TexCoord5, 4, AttribType::Float)
	    .add(Attrib::TexCoord4, 4, AttribType::Float)
	    .end();
	const DynamicVertexBufferHandle instances = createDynamicVertexBuffer(kCount, instanceLayout);
	// Uploaded once, ahead of the loop, so the frames do not include the cost of filling the
	// matrices.
	update(instances, 0, copy(matrices.data(), kCount * sizeof(glm::mat4)));
	const float red[4] = { 1, 0, 0, 1 };
	for (auto _ : state)
	{
		setUniform(color, red);
		setVertexBuffer(0, cube.vertices);
		setIndexBuffer(cube.indices);
		setInstanceDataBuffer(instances, 0, kCount);
		setState(kStateWriteRgb | kStateWriteA | kStateWriteZ | kStateDepthTestGreater | kStateCullCw);
		submit(0, program);
		// The read-back waits for the device, so the frame's GPU work is counted too.
		requestScreenShot({}, "unused.png");
		frame();
	}
	destroy(instances);
	destroy(cube.vertices);
	destroy(cube.indices);
	destroy(color);
	destroy(program);
}
BENCHMARK(GlInstancedCubes)->Unit(benchmark::kMillisecond);

void GlSeparateDraws(benchmark::State& state)
{
	GlDevice device;
	if (!device.ok)
	{
		state.SkipWithError("no OpenGL device");
		return;
	}
	const ProgramHandle program = Program(kVsSingle, kFs);
	const UniformHandle color = createUniform("u_color", UniformType::Vec4);
	const Cube cube = MakeCube();
	std::vector<glm::mat4> matrices(1000);
	for (uint32_t i = 0; i < matrices.size(); ++i)
	{
		// 40 columns by 25 rows: the last cube, 999, lands at x = 39 - 20 = 19 and y = 24 - 12 =
		// 12.
		matrices[i] = glm::translate(glm::mat4(1.0f), glm::vec3(float(i % 40) - 20, float(i / 40) - 12, 0));
	}
	const float green[4] = { 0, 1, 0, 1 };
	for (auto _ : state)
	{
		for (const glm::mat4& matrix : matrices)
		{
			// Everything is set again for each cube, so the figure holds the full cost of 1,000
			// separate draws. GlInstancedCubes draws ten times as many cubes, so compare per cube
			// and not per frame.
			setTransform(glm::value_ptr(matrix));
			setUniform(color, green);
			setVertexBuffer(0, cube.vertices);
			setIndexBuffer(cube.indices);
			setState(kStateWriteRgb | kStateWriteA | kStateWriteZ | kStateDepthTestGreater | kStateCullCw);
			submit(0, program);
		}
		// The read-back waits for the device, so the frame's GPU work is counted too.
		requestScreenShot({}, "unused.png");
		frame();
	}
	destroy(cube.vertices);
	destroy(cube.indices);
	destroy(color);
	destroy(program);
}
BENCHMARK(GlSeparateDraws)->Unit(benchmark::kMillisecond);

// Takes four arguments, as a full submit does. Inlining is forbidden and the sum is kept alive,
// otherwise the compiler could remove the call that PlainCall is there to time.
[[gnu::noinline]] void PlainCallee(uint16_t view, uint16_t program, uint32_t depth, uint8_t flags)
{
	benchmark::DoNotOptimize(view + program + depth + flags);
}

void PlainCall(benchmark::State& state)
{
	for (auto _ : state)
	{
		PlainCallee(0, 1, 0, 0xff);
	}
}
BENCHMARK(PlainCall);

// One submit as a draw is usually made: vertex buffer, state, submit.
void NoopSubmit(benchmark::State& state)
{
	Init desc;
	desc.type = RendererType::Noop;
	init(desc);
	const ProgramHandle program = Program("void main() {}", "void main() {}");
	const Cube cube = MakeCube();
	uint32_t n = 0;
	for (auto _ : state)
	{
		setVertexBuffer(0, cube.vertices);
		setState(kStateDefault);
		submit(0, program);
		// True on submit 1024, 2048 and so on, so each iteration carries about a thousandth of a
		// frame's cost.
		if (++n % 1024 == 0)
		{
			frame(); // keeps the frame's draw list at a realistic size
		}
	}
	// No GlDevice guards this run, so the resources and then the layer are closed by hand, which
	// leaves the layer free for the next benchmark to start.
	destroy(cube.vertices);
	destroy(cube.indices);
	destroy(program);
	shutdown();
}
BENCHMARK(NoopSubmit);

} // namespace

BENCHMARK_MAIN();
