/*
 * Checks the debug viewer for CVVM scripts, from single listing lines up to clicks in the drawn
 * window. Tests assemble small bytecode images, load them into the virtual machine held by the
 * Locator, and sometimes run a tick so that there are tasks to show. Listing functions are called
 * directly and compared as runs of text, colour and script link. Window tests draw frames whose
 * logged text is searched, and find clickable items by rebuilding their ImGui ids. The final test
 * creates the viewer through the whole debug GUI instead.
 */
#include "Debug/CVVMViewer.h"

#include "Debug/Gui.h"
#include "EngineConfig.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "fixtures/CVVMImageBuilder.h"
#include "fixtures/LogCapture.h"

#include <array>
#include <gtest/gtest.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/rhi/Rhi.h>

using namespace velmorand;
using namespace velmorand::testing;
using cvvm::DataType;
using cvvm::Opcode;
using debug::gui::CVVMViewer;
namespace listing = debug::gui::listing;

namespace
{

constexpr const char* Title = "CVVM Viewer";

// A run as the test compares it: its text and colour, and the script it links to.
struct Piece
{
	std::string text;
	std::array<float, 4> colour;
	// Script ids start at 1, so zero can stand for no link.
	uint32_t link = 0;
	// Compares text, link and all four colour channels exactly, so a run in the wrong colour fails
	// even if its text is right.
	bool operator==(const Piece&) const = default;
};

// Copies the colour into an array, whose built-in comparison lets Piece default its own.
Piece R(std::string text, const ImVec4& colour, uint32_t link = 0)
{
	return { std::move(text), { colour.x, colour.y, colour.z, colour.w }, link };
}

std::vector<Piece> Pieces(const std::vector<debug::gui::ListingRun>& runs)
{
	std::vector<Piece> result;
	for (const auto& run : runs)
	{
		result.push_back(R(run.text, run.colour, run.scriptLink));
	}
	return result;
}

// GoogleTest finds this by argument lookup and uses it to print mismatches. Alpha is compared but
// not printed.
std::ostream& operator<<(std::ostream& out, const Piece& run)
{
	return out << '"' << run.text << "\" (" << run.colour[0] << ' ' << run.colour[1] << ' ' << run.colour[2]
	           << ") link " << run.link;
}

// A SYS operand is an index into this table, so operand 1 lists as SET_CAMERA_POSITION. The null
// function pointers are enough because the scripts that tests run contain no SYS.
std::vector<cvvm::NativeFunction> Natives()
{
	std::vector<cvvm::NativeFunction> natives;
	natives.emplace_back(nullptr, 0, 0, "NONE");
	natives.emplace_back(nullptr, 0, 0, "SET_CAMERA_POSITION");
	return natives;
}

// The Locator owns the virtual machine and `vm` borrows it until TearDown. `text` holds the log of
// the latest frame, including frames drawn by the click helpers.
class CVVMViewerTest : public ::testing::Test
{
protected:
	void SetUp() override { vm = &Locator::cvvm.emplace(); }
	void TearDown() override { Locator::cvvm.reset(); }

	void Load(const CVVMImageBuilder& image, bool bindNatives = true)
	{
		if (bindNatives)
		{
			vm->Initialise(Natives(), {}, {}, {}, {}, {}, {});
		}
		// Zero means the image loaded. A failure here leaves Load but not the calling test, though
		// it is still reported.
		ASSERT_EQ(vm->LoadFromBuffer(image.Build()), 0u);
	}

	void Frame()
	{
		LoggedFrame(
		    gui, [&] { viewer.WindowDraw(); }, text);
	}
	FrameFunction Driver()
	{
		return [this] { Frame(); };
	}
	bool Shows(const std::string& part) const { return text.find(part) != std::string::npos; }

	// Clicks the item `label` under the ID scopes `scopes` of the window (a child's
	// name or the viewer's title); the scopes are the PushID strings above it.
	bool ClickIn(ImGuiWindow* window, const std::vector<std::string>& scopes, const std::string& label,
	             std::optional<int> line = {})
	{
		if (window == nullptr)
		{
			return false;
		}
		// Rebuilds the id as ImGui does: the window's id is the seed, and each pushed scope is
		// hashed onto the previous result. The order must match the PushID nesting in the viewer,
		// or the item is not found.
		ImGuiID id = window->ID;
		for (const auto& scope : scopes)
		{
			id = ImHashStr(scope.c_str(), 0, id);
		}
		if (line)
		{
			// Gives the same hash as PushID with an int, which is how rows with equal labels are
			// told apart.
			id = ImHashData(&*line, sizeof(int), id);
		}
		id = ImHashStr(label.c_str(), 0, id);
		const auto position = FindItem(Driver(), window->Name, id, 3.0f);
		if (!position)
		{
			return false;
		}
		Click(Driver(), *position);
		return true;
	}
	bool ClickTab(const std::string& tab) { return ClickIn(ImGui::FindWindowByName(Title), { "##Tabs" }, tab); }

	ImGuiTestContext gui;
	cvvm::CVVM* vm = nullptr;
	CVVMViewer viewer;
	std::string text;
};

// Types 2 and 3 both print as floats, type 4 as unsigned, and type 6 is true for any nonzero
// value, such as 2. Unknown types print as signed, so 0xFFFFFFFF gives -1.
TEST(CVVMViewerValues, ValueTextByType)
{
	struct Case
	{
		uint32_t value;
		// Kept as a plain number so that the table can hold types the viewer does not know, such
		// as 200.
		uint32_t type;
		const char* text;
	};
	const Case cases[] = {
		{ static_cast<uint32_t>(-5), 1, "-5" },
		{ cvvm::VMValue(1.0f).uintVal, 2, "1.000000" },
		{ cvvm::VMValue(-2.5f).uintVal, 3, "-2.500000" },
		{ 7, 4, "7 (object)" },
		{ 0xFFFFFFFF, 4, "4294967295 (object)" },
		{ 2, 6, "true" },
		{ 0, 6, "false" },
		{ 3, 5, "3 (unk type)" },
		{ 0xFFFFFFFF, 0, "-1 (unk type)" },
		{ 9, 200, "9 (unk type)" },
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(debug::gui::ValueText(c.value, static_cast<DataType>(c.type)), c.text) << c.type;
	}
	// A huge float prints every digit rather than being cut short.
	EXPECT_EQ(debug::gui::ValueText(cvvm::VMValue(3.0e38f).uintVal, DataType::FLOAT).size(), 46u);
}

// Emits one instruction per listing form and compares the whole script line by line. Entries in
// `expected` follow the Emit order, so an entry's index is its address; adding an instruction
// shifts the later ones.
TEST_F(CVVMViewerTest, ListingFormsByOpcode)
{
	CVVMImageBuilder image;
	image.globals = { "alpha" };
	const auto f = [](float value) { return cvvm::VMValue(value); };
	// Variable id 0 is the null variable, 1 is the single global, and locals follow. So `local(1)`
	// is 3 and names q, while `local(5)` is 7, past both locals, and lists as "local ?".
	const auto local = [](uint32_t i) { return cvvm::VMValue(1u + 1u + i); }; // past one global
	image.Emit(Op(Opcode::JZ, 1, DataType::NONE, 0x10u));
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, f(1.0f)));
	image.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 7u));
	image.Emit(Op(Opcode::PUSH, 0, static_cast<DataType>(5), 3u));
	image.Emit(Op(Opcode::PUSH, 1, DataType::INT, local(1)));
	// PUSH takes its meaning from the flag: 0 is an immediate value, 1 a variable, and 2 lists
	// without any operand.
	image.Emit(Op(Opcode::PUSH, 2, DataType::INT, 9u));
	image.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 1u));
	image.Emit(Op(Opcode::POP, 1, DataType::FLOAT, local(5)));
	image.Emit(Op(Opcode::POP, 1, DataType::FLOAT, 0u));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, 99u));
	image.Emit(Op(Opcode::RUN, 1, DataType::NONE, 2u));
	image.Emit(Op(Opcode::RUN, 0, DataType::NONE, 2u));
	image.Emit(Op(Opcode::RUN, 0, DataType::NONE, 77u));
	// With flag 1 this opcode lists as YIELD, with flag 0 under its own name.
	image.Emit(Op(Opcode::ENDEXCEPT, 1));
	image.Emit(Op(Opcode::ENDEXCEPT, 0));
	// One opcode, three listings: an integer type gives SWAP, while the float type gives "COPY
	// from" with flag 1 and "COPY to" with flag 0.
	image.Emit(Op(Opcode::SWAP, 0, DataType::INT, 2u));
	image.Emit(Op(Opcode::SWAP, 1, DataType::FLOAT, 3u));
	image.Emit(Op(Opcode::SWAP, 0, DataType::FLOAT, 2u));
	image.Emit(Op(Opcode::ADD, 0, DataType::INT));
	// Neither this type nor the opcode after it is known to the listing, which must still print a
	// line for each.
	image.Emit(Op(Opcode::CAST, 0, static_cast<DataType>(9)));
	image.Emit(Op(static_cast<Opcode>(31)));
	image.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 0x1234u));
	image.Emit(Op(Opcode::END));
	image.AddScript("Main", 0, { "p", "q" }, 1);
	const uint32_t helper = image.Emit(Op(Opcode::END));
	image.AddScript("Helper", helper, { "a", "b" }, 2);
	// Has to be set before Load, which builds the image. Ids up to the offset count as globals, so
	// for this script id 3 is a global without a name.
	image.scripts[1].variablesOffset = 4; // past the globals the image has
	Load(image);
	// The script table counts from 0 but script ids from 1, so the RUN operand 2 means Helper at
	// index 1.
	const cvvm::VMScript& main = vm->GetScripts()[0];
	const cvvm::VMScript& wide = vm->GetScripts()[1];

	using L = std::vector<Piece>;
	const auto A = [](const char* address) { return R(address, listing::Address); };
	const std::vector<L> expected = {
		{ A("0x0000:"), R("JZ", listing::Mnemonic), R("0x0010", listing::Operand) },
		{ A("0x0001:"), R("PUSHF", listing::Mnemonic), R("1.000000", listing::Operand) },
		{ A("0x0002:"), R("PUSHO", listing::Mnemonic), R("7 (object)", listing::Operand) },
		{ A("0x0003:"), R("PUSH", listing::Mnemonic), R("3 (unk type)", listing::Operand) },
		{ A("0x0004:"), R("PUSHI", listing::Mnemonic), R("local q", listing::Text) },
		{ A("0x0005:"), R("PUSHI", listing::Mnemonic) },
		{ A("0x0006:"), R("POPF", listing::Mnemonic), R("global alpha", listing::Text) },
		{ A("0x0007:"), R("POPF", listing::Mnemonic), R("local ?", listing::Text) },
		{ A("0x0008:"), R("POPF", listing::Mnemonic), R("global Null variable", listing::Text) },
		{ A("0x0009:"), R("SYS", listing::Mnemonic), R("SET_CAMERA_POSITION", listing::Name) },
		{ A("0x000a:"), R("SYS", listing::Mnemonic), R("FUNC_99", listing::Name) },
		{ A("0x000b:"), R("RUN", listing::Mnemonic), R("async", listing::Text), R("Helper", listing::Name, 2),
		  R("// expecting 2 parameters", listing::Address) },
		{ A("0x000c:"), R("RUN", listing::Mnemonic), R("Helper", listing::Name, 2),
		  R("// expecting 2 parameters", listing::Address) },
		{ A("0x000d:"), R("RUN", listing::Mnemonic), R("?", listing::Name) },
		{ A("0x000e:"), R("YIELD", listing::Mnemonic) },
		{ A("0x000f:"), R("ENDEXCEPT", listing::Mnemonic) },
		{ A("0x0010:"), R("SWAP", listing::Mnemonic) },
		{ A("0x0011:"), R("COPY from", listing::Mnemonic), R("3", listing::Operand) },
		{ A("0x0012:"), R("COPY to", listing::Mnemonic), R("2", listing::Operand) },
		{ A("0x0013:"), R("ADDI", listing::Mnemonic) },
		{ A("0x0014:"), R("CAST?", listing::Mnemonic) },
		{ A("0x0015:"), R("UNKNOWN", listing::Mnemonic) },
		{ A("0x0016:"), R("EXCEPT", listing::Mnemonic), R("0x1234", listing::Operand) },
		{ A("0x0017:"), R("END", listing::Mnemonic) },
	};
	// The length includes the closing END. It is asserted first because the loop takes its
	// addresses from the size of `expected`.
	ASSERT_EQ(debug::gui::ListingLength(*vm, main), expected.size());
	for (uint32_t address = 0; address < expected.size(); ++address)
	{
		EXPECT_EQ(Pieces(debug::gui::ListingLine(*vm, main, address)), expected[address]) << address;
	}
	// An address past the code gives an empty line.
	EXPECT_TRUE(debug::gui::ListingLine(*vm, main, 1000).empty());
	// Variable ids read through a script whose offset runs past the globals.
	EXPECT_EQ(Pieces(debug::gui::ListingLine(*vm, wide, 4))[2], R("global ?", listing::Text));
	// Id 1 is still a real global, so its name is found despite the large offset.
	EXPECT_EQ(Pieces(debug::gui::ListingLine(*vm, wide, 6))[2], R("global alpha", listing::Text));
}

// Covers three script ends: at an END, at the end of the code, and a start address outside the
// code, which gives length 0. Without a native table SYS falls back to FUNC_ and the index.
TEST_F(CVVMViewerTest, ListingWithoutANativeTableAndWithoutAnEnd)
{
	CVVMImageBuilder image;
	image.Emit(Op(Opcode::SYS, 0, DataType::NONE, 1u));
	image.Emit(Op(Opcode::END));
	const uint32_t tail = image.Emit(Op(Opcode::LINE));
	image.Emit(Op(Opcode::NOT));
	image.AddScript("First", 0);
	image.AddScript("Last", tail);
	image.AddScript("Beyond", 100);
	Load(image, false);
	const auto& scripts = vm->GetScripts();
	EXPECT_EQ(Pieces(debug::gui::ListingLine(*vm, scripts[0], 0))[2], R("FUNC_1", listing::Name));
	EXPECT_EQ(debug::gui::ListingLength(*vm, scripts[0]), 2u);
	EXPECT_EQ(debug::gui::ListingLength(*vm, scripts[1]), 2u);
	EXPECT_EQ(debug::gui::ListingLength(*vm, scripts[2]), 0u);

	// Drawn, the last script's listing runs to the end of the code.
	viewer.Open();
	// The viewer selects by script id, so 2 is "Last" at index 1.
	viewer.selectedScript = 2;
	Frame();
	Frame();
	EXPECT_TRUE(Shows("0x0002: LINE\n0x0003: NOT")) << text;
	EXPECT_FALSE(Shows("0x0004:"));
	viewer.selectedScript = 3;
	Frame();
	// 0x0064 is the start address 100 given to "Beyond"; its header is shown but no code lines
	// are.
	EXPECT_TRUE(Shows("Instruction address: 0x0064"));
	EXPECT_FALSE(Shows("0x0064:"));
}

// Sixty scripts, so the script list scrolls; Main runs Worker (script 50) and
// waits for it, Worker yields forever. Both have long listings.
CVVMImageBuilder LinkedImage()
{
	CVVMImageBuilder image;
	for (int i = 0; i < 5; ++i)
	{
		image.Emit(Op(Opcode::LINE));
	}
	image.Emit(Op(Opcode::RUN, 0, DataType::NONE, 50u));
	for (int i = 0; i < 60; ++i)
	{
		image.Emit(Op(Opcode::LINE));
	}
	image.Emit(Op(Opcode::END));
	// `Here()` is evaluated before Emit appends, so the jump targets its own address. That is 5 +
	// 1 + 60 + 1 = 67, or 0x43.
	const uint32_t worker = image.Emit(Op(Opcode::JMP, 0, DataType::NONE, image.Here()));
	for (int i = 0; i < 60; ++i)
	{
		image.Emit(Op(Opcode::LINE));
	}
	image.Emit(Op(Opcode::END));
	const uint32_t other = image.Emit(Op(Opcode::END));
	image.AddScript("Main", 0);
	// Main already has id 1, so the loop index equals the id each script receives. All but Worker
	// share the single END at `other`.
	for (int i = 2; i <= 60; ++i)
	{
		image.AddScript(i == 50 ? "Worker" : "S" + std::to_string(i), i == 50 ? worker : other);
	}
	return image;
}

// Follows the id scopes down from the viewer's window, and gives null if the viewer has not been
// drawn yet.
ImGuiWindow* ScriptList()
{
	const ImGuiWindow* viewer = ImGui::FindWindowByName(Title);
	return viewer != nullptr ? FindChildWindow(ScopedId(viewer->ID, { "##Tabs", "Scripts", "##scripts" })) : nullptr;
}

// `index` counts rows from 0, so script 50 is row 49. The list must have moved, and the whole row
// must lie between the scroll offset and the offset plus the visible height.
void ExpectScrolledIntoView(ImGuiWindow* list, int index)
{
	ASSERT_NE(list, nullptr);
	const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
	const float top = static_cast<float>(index) * rowHeight;
	EXPECT_GT(list->Scroll.y, 0.0f);
	EXPECT_GE(top, list->Scroll.y);
	EXPECT_LE(top + rowHeight, list->Scroll.y + list->InnerRect.GetHeight());
}

TEST_F(CVVMViewerTest, ARunLinkSelectsTheScriptAndScrollsTheListAndTheCode)
{
	Load(LinkedImage());
	viewer.Open();
	Frame();
	Frame();
	EXPECT_TRUE(Shows("ID: 1 Name: Main")) << text;
	EXPECT_TRUE(Shows("0x0005: RUN Worker // expecting 0 parameters"));

	ImGuiWindow* code = FindChildWindow("##code");
	ASSERT_NE(code, nullptr);
	ImGui::SetScrollY(code, 3.0f * ImGui::GetTextLineHeightWithSpacing());
	Frame();
	ASSERT_GT(code->Scroll.y, 0.0f);

	ASSERT_TRUE(ClickIn(code, {}, "Worker", 5));
	// The click changes the selection while drawing and scroll requests apply a frame later, so
	// two frames pass before the checks.
	Frame();
	Frame();
	EXPECT_EQ(viewer.selectedScript, 50u);
	EXPECT_TRUE(Shows("ID: 50 Name: Worker")) << text;
	EXPECT_TRUE(Shows("0x0043: JMP 0x0043"));
	EXPECT_EQ(FindChildWindow("##code")->Scroll.y, 0.0f);
	ExpectScrolledIntoView(ScriptList(), 49);
	// These are one-time requests; if one stayed set, each later frame would force the scroll
	// position or the tab again.
	EXPECT_FALSE(viewer.scrollToScript || viewer.scrollCodeToTop || viewer.selectScriptsTab);
}

TEST_F(CVVMViewerTest, TaskLinksJumpToTheWaitedTaskAndToTheScript)
{
	Load(LinkedImage());
	ASSERT_EQ(vm->StartScript("Main", cvvm::AllScriptTypes), 1u);
	// The tick takes Main to its RUN at address 5, which starts Worker as task 2 and leaves task 1
	// waiting for it.
	vm->RunTick(cvvm::AllScriptTypes);
	ASSERT_EQ(vm->GetTasks().at(1).waitingTaskId, 2u);

	viewer.Open();
	viewer.selectedTask = 1;
	Frame();
	ASSERT_TRUE(ClickTab("Tasks"));
	Frame();
	EXPECT_TRUE(Shows("Task ID: 1\nScript ID: 1 1\nType: script\nName:  Main\n")) << text;
	EXPECT_TRUE(Shows("Sleeping: false\nWaiting task number:  2\nStop: false"));

	// The scope string separates this link from other items in the pane that could carry the same
	// label.
	ASSERT_TRUE(ClickIn(FindChildWindow("##task"), { "waiting task" }, "2"));
	Frame();
	EXPECT_EQ(viewer.selectedTask, 2u);
	// Worker waits on nothing: the label stands alone.
	EXPECT_TRUE(Shows("Name:  Worker\n")) << text;
	EXPECT_TRUE(Shows("Sleeping: false\nWaiting task number: \nStop: false"));

	ASSERT_TRUE(ClickIn(FindChildWindow("##task"), { "script name" }, "Worker"));
	Frame();
	Frame();
	EXPECT_EQ(viewer.selectedScript, 50u);
	// This text belongs to the Scripts tab, so it also shows that the link switched away from
	// Tasks.
	EXPECT_TRUE(Shows("ID: 50 Name: Worker")) << text;
	ExpectScrolledIntoView(ScriptList(), 49);
	EXPECT_FALSE(viewer.scrollToScript);
}

// The script pushes two values, registers a handler at 0x20 and then jumps to itself at address 3.
// The task therefore stays alive after the tick with its stack and handler in place to be shown.
TEST_F(CVVMViewerTest, TaskDetailsStackAndHandlers)
{
	CVVMImageBuilder image;
	image.globals = { "g" };
	image.Emit(Op(Opcode::PUSH, 0, DataType::FLOAT, cvvm::VMValue(2.0f)));
	image.Emit(Op(Opcode::PUSH, 0, DataType::OBJECT, 9u));
	image.Emit(Op(Opcode::EXCEPT, 0, DataType::NONE, 0x20u));
	image.Emit(Op(Opcode::JMP, 0, DataType::NONE, 3u));
	image.AddScript("Stacker", 0, { "x" }, 0, 2, "stack.txt");
	Load(image);
	vm->StartScript("Stacker", cvvm::AllScriptTypes);
	vm->RunTick(cvvm::AllScriptTypes);

	viewer.Open();
	viewer.selectedTask = 1;
	Frame();
	ASSERT_TRUE(ClickTab("Tasks"));
	Frame();
	EXPECT_TRUE(Shows("Type: help script\n")) << text;
	// The offset is 1 because the image has one global, g.
	EXPECT_TRUE(Shows("File: stack.txt\nVariables offset: 0x0001\nInstruction address: 0x0003\n"));
	EXPECT_TRUE(Shows("x = 0.000000"));
	ASSERT_TRUE(ClickIn(FindChildWindow("##task"), { "##TaskTabs" }, "Stack"));
	Frame();
	// The stack is listed in push order, oldest value first.
	EXPECT_TRUE(Shows("2.000000\n9 (object)")) << text;
	ASSERT_TRUE(ClickIn(FindChildWindow("##task"), { "##TaskTabs" }, "Exception handlers"));
	Frame();
	EXPECT_TRUE(Shows("0x0020")) << text;

	// A task that is gone shows nothing beyond the list.
	viewer.selectedTask = 7;
	Frame();
	EXPECT_FALSE(Shows("Task ID:"));
}

// Selections are plain numbers that can outlive what they point to, so the viewer must print "?"
// for them. Script type 32 likewise has no name and shows as unknown.
TEST_F(CVVMViewerTest, OutOfRangeSelectionsShowPlaceholders)
{
	CVVMImageBuilder image;
	image.globals = { "a", "b", "c" };
	image.Emit(Op(Opcode::END));
	image.AddScript("Only", 0, {}, 0, 32);
	Load(image);

	viewer.Open();
	Frame();
	EXPECT_TRUE(Shows("ID: 1 Name: Only\nType: unknown\n")) << "[" << text << "]";
	// Ids start at 1, so 0 never names a script and no code is listed.
	viewer.selectedScript = 0;
	Frame();
	EXPECT_TRUE(Shows("ID: 0 Name: ?")) << text;
	EXPECT_FALSE(Shows("0x0000:"));

	ASSERT_TRUE(ClickTab("Variables"));
	// Variable ids also start at 1, which makes c number 3; the row pushes that id as an int.
	ASSERT_TRUE(ClickIn(FindChildWindow("left pane"), {}, "c", 3));
	Frame();
	EXPECT_TRUE(Shows("Variable ID: 3\nVariable Name: c\nVariable Value: 0.000000")) << text;

	// The next image has fewer globals than the index selected.
	CVVMImageBuilder smaller;
	smaller.Emit(Op(Opcode::END));
	smaller.AddScript("Only", 0);
	// Loads into the same virtual machine while the viewer keeps variable 3 selected, although
	// this image has no globals.
	Load(smaller);
	Frame();
	EXPECT_TRUE(Shows("Variable ID: 3\nVariable Name: ?\nVariable Value: ?")) << text;
}

// Each string is stored with its closing zero, so the two take 12 bytes. The dump leaves a wider
// gap after the eighth byte and shows zero bytes as dots in the text column.
TEST_F(CVVMViewerTest, TheDataTabShowsTheSectionFromAddressZero)
{
	CVVMImageBuilder image;
	image.AddString("hello");
	image.AddString("world");
	image.Emit(Op(Opcode::END));
	image.AddScript("Only", 0);
	Load(image);
	viewer.Open();
	Frame();
	ASSERT_TRUE(ClickTab("Data"));
	Frame();
	EXPECT_TRUE(Shows("0000: 68 65 6C 6C 6F 00 77 6F  72 6C 64 00")) << text;
	EXPECT_TRUE(Shows("hello.world."));
}

// Runs without the fixture, because the GUI needs the renderer, the engine configuration and the
// virtual machine set up first. The no-op renderer lets it draw without a graphics device.
TEST(CVVMViewerInGui, TheGuiBuildsTheViewerAndDrawsIt)
{
	EnsureLoggers();
	rhi::Init init;
	init.type = rhi::RendererType::Noop;
	ASSERT_TRUE(rhi::init(init));
	Locator::engineConfig.emplace();
	Locator::cvvm.emplace();
	{
		// Lives in an inner block so that the GUI is destroyed before the services are reset and
		// the renderer shuts down.
		auto gui = debug::gui::Gui::Create(graphics::RenderViewId::Imgui);
		ASSERT_NE(gui, nullptr);
		auto& impl = static_cast<debug::gui::Gui&>(*gui);
		debug::gui::Window* viewer = impl.FindWindow(Title);
		ASSERT_NE(viewer, nullptr);
		viewer->Open();
		EXPECT_FALSE(gui->Loop());
		gui->Draw();
		// FindWindowByName searches the current context, so the GUI's own context has to be made
		// current first.
		ImGui::SetCurrentContext(impl.GetContext());
		const ImGuiWindow* drawn = ImGui::FindWindowByName(Title);
		ASSERT_NE(drawn, nullptr);
		EXPECT_EQ(drawn->Size.x, 720.0f);
		EXPECT_EQ(drawn->Size.y, 612.0f);
	}
	Locator::cvvm.reset();
	Locator::engineConfig.reset();
	rhi::shutdown();
}

} // namespace
