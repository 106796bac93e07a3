#pragma once
// The script machine viewer: the machine's scripts with a coloured code listing,
// its global variables, its data section and its running tasks, with links that
// jump between scripts and tasks. It only reads the machine, and reads nothing
// outside its tables: ids and codes they do not hold show placeholders.

#include "Debug/Window.h"

#include <cstdint>
#include <imgui.h>
#include <string>
#include <vector>
#include <velmorand/cvvm/VMValue.h>

namespace velmorand::cvvm
{
class CVVM;
struct VMScript;
} // namespace velmorand::cvvm

namespace velmorand::debug::gui
{

namespace listing
{
inline const ImVec4 Background = { 0.152f, 0.156f, 0.133f, 1.0f };
inline const ImVec4 Text = { 0.972f, 0.972f, 0.949f, 1.0f };    // also variable names
inline const ImVec4 Address = { 0.458f, 0.443f, 0.368f, 1.0f }; // also the scroll-bar grab and comments
inline const ImVec4 Mnemonic = { 0.976f, 0.149f, 0.447f, 1.0f };
inline const ImVec4 Operand = { 0.682f, 0.505f, 1.0f, 1.0f }; // values and jump targets
inline const ImVec4 Name = { 0.65f, 0.886f, 0.18f, 1.0f };    // natives and script links
} // namespace listing

// One coloured piece of a listing line; a piece with a script id is a link to it.
struct ListingRun
{
	std::string text;
	ImVec4 colour;
	uint32_t scriptLink = 0;
};

// INT signed, FLOAT and VECTOR "%f", OBJECT unsigned " (object)", BOOLEAN
// "true"/"false", any other type signed " (unk type)".
[[nodiscard]] std::string ValueText(uint32_t value, cvvm::DataType type);

// "local <name>" for ids past the script's variablesOffset, else "global <name>".
[[nodiscard]] std::string VariableName(const cvvm::CVVM& vm, const cvvm::VMScript& script, uint32_t id);

// The instructions listed for a script from its first one: up to and including its
// END, or to the end of the code.
[[nodiscard]] uint32_t ListingLength(const cvvm::CVVM& vm, const cvvm::VMScript& script);

// The listing line of the instruction at `address`: the address, then its parts.
[[nodiscard]] std::vector<ListingRun> ListingLine(const cvvm::CVVM& vm, const cvvm::VMScript& script, uint32_t address);

// Text in the colour, underlined while hovered; true when clicked this frame.
bool Hyperlink(ImVec4 colour, const char* text);

class CVVMViewer final : public Window
{
public:
	CVVMViewer();

	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event&) override {}
	void ProcessEventAlways(const SDL_Event&) override {}

	uint32_t selectedScript = 1;
	bool selectScriptsTab = false;
	bool scrollToScript = false;
	bool scrollCodeToTop = false;
	uint32_t selectedTask = 0;
	bool scrollStackToTop = false;
	bool scrollHandlersToTop = false;

private:
	void SelectScript(uint32_t scriptId);
	void SelectTask(uint32_t taskId);
	void DrawScripts(const cvvm::CVVM& vm);
	void DrawScript(const cvvm::CVVM& vm, const cvvm::VMScript& script);
	void DrawCode(const cvvm::CVVM& vm, const cvvm::VMScript& script);
	void DrawVariables(const cvvm::CVVM& vm);
	void DrawTasks(const cvvm::CVVM& vm, bool scriptsTabPending);

	int _selectedVariable = 0;
	int _selectedLocal = 0;

	// The listing's length, kept while the script and the code stay as they were:
	// finding a script's END walks its whole code.
	struct ListingCache
	{
		const void* code = nullptr;
		size_t codeSize = 0;
		uint32_t address = 0;
		uint32_t length = 0;
	} _listing;
};

} // namespace velmorand::debug::gui
