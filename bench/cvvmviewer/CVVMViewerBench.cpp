// Whole GUI frames (Loop and Draw) on the Noop renderer, with the script machine
// viewer open against closed, in the same run: the Data tab over a 16 MB data
// section and the Code tab over a 100,000-instruction script. The ratio open /
// closed is the viewer's cost; the closed frame is the baseline.
#include "Locator.h"
#include "fixtures/CVVMImageBuilder.h"
#include "gui/GuiOnNoop.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdexcept>
#include <velmorand/cvvm/CVVM.h>

namespace
{

using namespace velmorand;
using cvvm::DataType;
using cvvm::Opcode;
using testing::CVVMImageBuilder;
using testing::Op;

constexpr const char* Title = "CVVM Viewer";

// A script of `count` instructions of every listed form, ending in END.
CVVMImageBuilder LongScript(uint32_t count)
{
	CVVMImageBuilder image;
	image.globals = { "alpha", "beta" };
	image.AddScript("Main", 0, { "p", "q" }, 1);
	image.AddScript("Helper", 0, { "a", "b" }, 2);
	const cvvm::VMInstruction forms[] = {
		Op(Opcode::PUSH, 0, DataType::FLOAT, cvvm::VMValue(1.5f)),
		Op(Opcode::PUSH, 1, DataType::INT, 4u),
		Op(Opcode::POP, 1, DataType::FLOAT, 1u),
		Op(Opcode::SYS, 0, DataType::NONE, 1u),
		Op(Opcode::JZ, 1, DataType::NONE, 12u),
		Op(Opcode::RUN, 1, DataType::NONE, 2u),
		Op(Opcode::ADD, 0, DataType::INT),
		Op(Opcode::SWAP, 1, DataType::FLOAT, 2u),
	};
	for (uint32_t i = 0; i + 1 < count; ++i)
	{
		image.Emit(forms[i % std::size(forms)]);
	}
	image.Emit(Op(Opcode::END));
	return image;
}

// The GUI over a machine that loaded the image.
class Session
{
public:
	explicit Session(const CVVMImageBuilder& image)
	{
		auto& vm = Locator::cvvm.emplace();
		natives.emplace_back(nullptr, 0, 0, "NONE");
		natives.emplace_back(nullptr, 0, 0, "SET_CAMERA_POSITION");
		vm.Initialise(natives, {}, {}, {}, {}, {}, {});
		if (vm.LoadFromBuffer(image.Build()) != 0)
		{
			throw std::runtime_error("image refused");
		}
		viewer = gui.Gui().FindWindow(Title);
		if (viewer == nullptr)
		{
			throw std::runtime_error("no viewer");
		}
	}
	~Session() { Locator::cvvm.reset(); }
	Session(const Session&) = delete;
	Session& operator=(const Session&) = delete;

	// Opens the viewer on the tab, letting its first frames settle.
	void Open(const char* tab)
	{
		viewer->Open();
		gui.Frame();
		ImGui::SetCurrentContext(gui.Gui().GetContext());
		ImGuiWindow* window = ImGui::FindWindowByName(Title);
		const ImGuiID bar = window->GetID("##Tabs");
		if (ImGuiTabBar* tabBar = GImGui->TabBars.GetByKey(bar); tabBar != nullptr)
		{
			tabBar->NextSelectedTabId = ImHashStr(tab, 0, bar);
		}
		for (int i = 0; i < 3; ++i)
		{
			gui.Frame();
		}
	}

	bench::GuiOnNoop gui;
	std::vector<cvvm::NativeFunction> natives;
	debug::gui::Window* viewer = nullptr;
};

CVVMImageBuilder DataImage(size_t size)
{
	CVVMImageBuilder image = LongScript(16);
	image.data.resize(size);
	for (size_t i = 0; i < image.data.size(); ++i)
	{
		image.data[i] = static_cast<uint8_t>(i * 7);
	}
	return image;
}

void Run(benchmark::State& state, const CVVMImageBuilder& image, const char* tab)
{
	Session session(image);
	if (state.range(0) != 0)
	{
		session.Open(tab);
	}
	session.gui.Run(state);
}

void DataTab(benchmark::State& state)
{
	static const CVVMImageBuilder image = DataImage(16u << 20);
	Run(state, image, "Data");
}

void Listing(benchmark::State& state)
{
	static const CVVMImageBuilder image = LongScript(100000);
	Run(state, image, "Scripts");
}

// The same views over a section and a script that fit in the window: what the
// size of the data adds to a frame.
void DataTabOf1KB(benchmark::State& state)
{
	static const CVVMImageBuilder image = DataImage(1024);
	Run(state, image, "Data");
}

void ListingOf30(benchmark::State& state)
{
	static const CVVMImageBuilder image = LongScript(30);
	Run(state, image, "Scripts");
}

BENCHMARK(DataTab)->ArgName("open")->Arg(0)->Arg(1);
BENCHMARK(DataTabOf1KB)->ArgName("open")->Arg(1);
BENCHMARK(Listing)->ArgName("open")->Arg(0)->Arg(1);
BENCHMARK(ListingOf30)->ArgName("open")->Arg(1);

} // namespace

BENCHMARK_MAIN();
