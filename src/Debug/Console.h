#pragma once
// The developer console: feature-script commands typed here run at once against
// the current level. "help", "history" and "clear" are its own; Tab completes
// command names, the arrow keys walk the history, a double click in the world puts
// the hand's position at the cursor, and backquote shows or hides the window.

#include "Debug/Window.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ImGuiInputTextCallbackData;

namespace velmorand::debug::gui
{

class Console final : public Window
{
public:
	static constexpr std::size_t InputBufferSize = 256;
	static constexpr std::size_t LogLineSize = 1024; // a log line keeps 1023 characters

	Console();

	void Open() override;
	void Draw() override;
	void Update() override {}
	void ProcessEventOpen(const SDL_Event& event) override;
	void ProcessEventAlways(const SDL_Event& event) override;

	void AddLog(const char* format, ...) IM_FMTARGS(2);
	void ExecCommand(const std::string& command);
	int TextEditCallback(ImGuiInputTextCallbackData* data);

	[[nodiscard]] const std::vector<std::string>& GetItems() const { return _items; }
	[[nodiscard]] const std::vector<std::string>& GetHistory() const { return _history; }
	[[nodiscard]] const std::vector<std::pair<std::string, std::string>>& GetCommands() const { return _commands; }
	[[nodiscard]] const char* GetInput() const { return _inputBuffer.data(); }

private:
	void DrawWorldHover() const;
	void DrawLog(bool copyToClipboard);
	void DrawCommandLine();
	void InsertHandPosition();
	void Complete(ImGuiInputTextCallbackData* data);
	void BrowseHistory(ImGuiInputTextCallbackData* data);

	bool _reclaimFocus = false;
	bool _insertHandPosition = false;
	int _cursorPos = 0;
	std::array<char, InputBufferSize> _inputBuffer {};
	std::vector<std::string> _items;
	std::vector<std::pair<std::string, std::string>> _commands;
	std::vector<std::string> _history;
	std::string _savedInput;
	std::optional<std::size_t> _historyPos;
};

} // namespace velmorand::debug::gui
