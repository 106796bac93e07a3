/*
 * Turns lines typed into an ImGui field into console commands or scripts, and keeps their output
 * as a list of strings. SDL events toggle the window or raise a flag; the text edit itself waits
 * for the next draw, where the input buffer is handled. A submitted line goes from DrawCommandLine
 * to ExecCommand, which logs it, files it in the history and runs it. ImGui calls back into
 * TextEditCallback while the field is edited, and completion, history browsing and the cursor
 * position used for inserting the hand's position all hang on that call.
 */
#include "Debug/Console.h"

#include "CVScriptX/FeatureScriptCommands.h"
#include "CVScriptX/Script.h"
#include "Camera/Camera.h"
#include "ECS/Systems/DynamicsSystemInterface.h"
#include "ECS/Systems/HandSystemInterface.h"
#include "Locator.h"
#include "Windowing/WindowingInterface.h"

#include <SDL2/SDL_events.h>
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>
#include <string_view>

namespace velmorand::debug::gui
{
namespace
{

constexpr std::array<const char*, 5> k_ParameterKindNames = { "none", "string", "float", "number", "vector" };

const ImVec4 k_ErrorColour { 1.0f, 0.4f, 0.4f, 1.0f };
const ImVec4 k_EchoColour { 1.0f, 0.8f, 0.6f, 1.0f };
constexpr float k_HoverRayLength = 1e10f;

// Gives only the closing half of a signature, such as "vector, float)": the constructor puts the
// opening bracket on the command name, so that completion inserts it too.
std::string DescribeParameters(const cvscriptx::ScriptCommandSignature& signature)
{
	std::string description;
	for (const cvscriptx::ParameterType kind : signature.parameters)
	{
		const auto index = static_cast<std::size_t>(kind);
		// A kind past the end of the name table is left out of the text, separator included,
		// instead of being read out of bounds. A kind added to the enum needs a name here, at the
		// same position.
		if (index >= k_ParameterKindNames.size())
		{
			continue;
		}
		if (!description.empty())
		{
			description += ", ";
		}
		description += k_ParameterKindNames[index];
	}
	return description + ")";
}

std::string_view TrimSpace(std::string_view text)
{
	// std::isspace is undefined for negative values, which a plain char can hold for non-ASCII
	// bytes, hence the cast.
	const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
	while (!text.empty() && isSpace(text.front()))
	{
		text.remove_prefix(1);
	}
	while (!text.empty() && isSpace(text.back()))
	{
		text.remove_suffix(1);
	}
	return text;
}

// Marks where Complete stops looking back for the start of a word. An opening bracket is no
// separator, so a name and its bracket count as one word.
bool IsWordSeparator(char c)
{
	return c == ' ' || c == '\t' || c == ',' || c == ';';
}

bool IsFinite(const glm::vec3& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// ImGui takes a plain function pointer, so the console travels as the user data that
// DrawCommandLine passes along with it.
int ForwardTextEdit(ImGuiInputTextCallbackData* data)
{
	return static_cast<Console*>(data->UserData)->TextEditCallback(data);
}

} // namespace

Console::Console() : Window("Console", { 520.0f, 600.0f })
{
	_commands.emplace_back("help", "    - Display list of possible commands.");
	_commands.emplace_back("history", " - Display previously executed commands.");
	_commands.emplace_back("clear", "   - Clear the output log.");
	for (const auto& signature : cvscriptx::FeatureScriptCommands::Signatures)
	{
		_commands.emplace_back(std::string(signature.Name()) + "(", DescribeParameters(signature));
	}
}

void Console::Open()
{
	Window::Open();
	// Draw has not run yet for the reopened window, so the focus request waits until
	// DrawCommandLine has an input field to give it to.
	_reclaimFocus = true;
}

void Console::ProcessEventAlways(const SDL_Event& event)
{
	if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_BACKQUOTE)
	{
		Toggle();
	}
}

void Console::ProcessEventOpen(const SDL_Event& event)
{
	// Double clicks that land on the GUI are ignored, so only one in the world asks for the
	// position.
	if (event.type == SDL_MOUSEBUTTONDOWN && event.button.clicks == 2 && !ImGui::GetIO().WantCaptureMouse)
	{
		_insertHandPosition = true;
	}
}

void Console::AddLog(const char* format, ...)
{
	std::array<char, LogLineSize> line {};
	va_list args;
	va_start(args, format);
	// Longer text is cut to fit and still terminated. A negative result means a formatting error,
	// and the entry then becomes an empty line.
	if (std::vsnprintf(line.data(), line.size(), format, args) < 0)
	{
		line[0] = '\0';
	}
	va_end(args);
	_items.emplace_back(line.data());
}

void Console::Draw()
{
	DrawWorldHover();

	if (ImGui::BeginPopupContextItem())
	{
		if (ImGui::MenuItem("Close Console"))
		{
			Close();
		}
		ImGui::EndPopup();
	}

	ImGui::TextWrapped("Enter 'help' for help, press TAB to use text completion.");
	if (ImGui::SmallButton("Clear"))
	{
		_items.clear();
	}
	ImGui::SameLine();
	// The click is carried over to DrawLog, because ImGui's clipboard logging captures text only
	// while it is being drawn.
	const bool copyToClipboard = ImGui::SmallButton("Copy");
	ImGui::Separator();

	// Room for the lower separator and the input line. The negative child height below means "all
	// but this much", so the log fills the rest.
	const float footerHeight = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
	ImGui::BeginChild("ScrollingRegion", ImVec2(0.0f, -footerHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
	if (ImGui::BeginPopupContextWindow())
	{
		if (ImGui::Selectable("Clear"))
		{
			_items.clear();
		}
		ImGui::EndPopup();
	}
	DrawLog(copyToClipboard);
	// Follows new output only while the view is already at the bottom; someone who has scrolled up
	// keeps their place.
	if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY())
	{
		ImGui::SetScrollHereY(1.0f);
	}
	ImGui::EndChild();
	ImGui::Separator();

	DrawCommandLine();
}

void Console::DrawWorldHover() const
{
	if (!Locator::windowing || !Locator::dynamicsSystem || !Locator::camera)
	{
		return;
	}
	// The platform back end keeps ImGui's mouse at SDL's position in the window, and
	// marks it invalid while the window has no mouse.
	const ImGuiIO& io = ImGui::GetIO();
	if (io.WantCaptureMouse || !ImGui::IsMousePosValid())
	{
		return;
	}
	const glm::ivec2 size = Locator::windowing.value().GetSize();
	// The size is a divisor below, so an empty window must stop here.
	if (size.x <= 0 || size.y <= 0)
	{
		return;
	}
	// The camera takes the point as a fraction of the window: x 400 in a window 800 wide gives
	// 0.5.
	const glm::vec2 point = glm::vec2(io.MousePos.x, io.MousePos.y) / glm::vec2(size);
	glm::vec3 origin;
	glm::vec3 direction;
	Locator::camera.value().DeprojectScreenToWorld(point, origin, direction);
	// A degenerate camera (no projection yet) yields NaNs, which the physics world
	// must not see.
	if (!IsFinite(origin) || !IsFinite(direction))
	{
		return;
	}
	const auto hit = Locator::dynamicsSystem.value().RayCastClosestHit(origin, direction, k_HoverRayLength);
	if (!hit)
	{
		return;
	}
	const auto& tag = hit->second;
	// The hit body's first index selects the kind and the second is the number shown; bodies with
	// other kinds get no tooltip.
	if (tag.userIndex == 0)
	{
		ImGui::SetTooltip("Block Index: %d", tag.userIndex2);
	}
	else if (tag.userIndex == 1)
	{
		ImGui::SetTooltip("Entity %d", tag.userIndex2);
	}
}

void Console::DrawLog(bool copyToClipboard)
{
	ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 1.0f));
	const auto drawLine = [](const std::string& item)
	{
		const ImVec4* colour = nullptr;
		// The error test comes first, so an echoed command that contains "[error]" is drawn in the
		// error colour.
		if (item.find("[error]") != std::string::npos)
		{
			colour = &k_ErrorColour;
		}
		else if (item.starts_with("# "))
		{
			colour = &k_EchoColour;
		}
		if (colour != nullptr)
		{
			ImGui::PushStyleColor(ImGuiCol_Text, *colour);
		}
		// Drawn unformatted, so a percent sign in a log line stays plain text.
		ImGui::TextUnformatted(item.data(), item.data() + item.size());
		if (colour != nullptr)
		{
			ImGui::PopStyleColor();
		}
	};

	if (copyToClipboard)
	{
		// Everything goes to the clipboard, so every line is drawn this frame.
		ImGui::LogToClipboard();
		for (const std::string& item : _items)
		{
			drawLine(item);
		}
		ImGui::LogFinish();
	}
	else
	{
		// Only the visible lines; a long log would otherwise cost a draw per line.
		ImGuiListClipper clipper;
		// The clipper counts in int, so the size is capped before the cast.
		clipper.Begin(static_cast<int>(std::min<std::size_t>(_items.size(), INT32_MAX)));
		while (clipper.Step())
		{
			for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
			{
				drawLine(_items[static_cast<std::size_t>(i)]);
			}
		}
	}
	ImGui::PopStyleVar();
}

void Console::DrawCommandLine()
{
	constexpr ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
	                                      ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
	                                      ImGuiInputTextFlags_CallbackAlways;
	ImGui::SetNextItemWidth(-FLT_MIN);
	if (ImGui::InputText("##Input", _inputBuffer.data(), _inputBuffer.size(), flags, &ForwardTextEdit, this))
	{
		// A copy, since the buffer is emptied below. A line of nothing but spaces is cleared
		// without being run or put in the history.
		const std::string command(TrimSpace(_inputBuffer.data()));
		if (!command.empty())
		{
			ExecCommand(command);
		}
		_inputBuffer[0] = '\0';
		_reclaimFocus = true;
	}

	InsertHandPosition();

	ImGui::SetItemDefaultFocus();
	if (_reclaimFocus)
	{
		// The offset -1 means the item submitted last, so no other widget may come between the
		// input field and this call.
		ImGui::SetKeyboardFocusHere(-1);
		_reclaimFocus = false;
	}
}

void Console::InsertHandPosition()
{
	if (!_insertHandPosition)
	{
		return;
	}
	// Cleared before the checks, so a request that cannot be met now is dropped and does not fire
	// at some later time.
	_insertHandPosition = false;
	if (_cursorPos < 0 || !Locator::handSystem)
	{
		return;
	}
	const auto hands = Locator::handSystem.value().GetPlayerHandTransforms();
	// The first hand that has a transform wins; the second is used only when the first has none.
	const auto& hand = hands[0] ? hands[0] : hands[1];
	if (!hand)
	{
		return;
	}
	// Built aside: the line is read on both sides of the cursor while it is written.
	// The cursor is last frame's, so the text may have become shorter since.
	const std::string_view text(_inputBuffer.data());
	const std::size_t cursor = std::min(static_cast<std::size_t>(_cursorPos), text.size());
	std::string line(text.substr(0, cursor));
	// Only x and z are written, not the height. With the cursor between the brackets of "F()", a
	// hand at x 12.5 and z 7 gives "F(12.50,7.00)".
	line += fmt::format("{:.2f},{:.2f}", hand->x, hand->z);
	line += text.substr(cursor);
	// One byte is kept for the terminator; whatever no longer fits is cut from the end of the
	// line.
	const std::size_t length = std::min(line.size(), _inputBuffer.size() - 1);
	std::copy_n(line.data(), length, _inputBuffer.data());
	_inputBuffer[length] = '\0';
}

void Console::ExecCommand(const std::string& command)
{
	// Echoed before it runs, so its output follows it in the log and "clear" removes the echo as
	// well.
	AddLog("# %s\n", command.c_str());
	_historyPos.reset();

	const auto previous = std::find(_history.rbegin(), _history.rend(), command);
	if (previous != _history.rend())
	{
		// A repeated command moves to the end, which keeps the history free of duplicates. A
		// reverse iterator's base lies one element further on, hence the step: for "b" in a, b, c,
		// previous.base() is at c and the stepped one at b.
		_history.erase(std::next(previous).base());
	}
	_history.push_back(command);

	if (command == "clear")
	{
		_items.clear();
	}
	else if (command == "help")
	{
		AddLog("Commands:");
		for (const auto& [name, description] : _commands)
		{
			AddLog("- %s%s", name.c_str(), description.c_str());
		}
	}
	else if (command == "history")
	{
		// The last ten with their real indices: of 13 entries, 3 to 12 are listed. The "history"
		// command is already stored, so it is the last of them.
		const std::size_t first = _history.size() > 10 ? _history.size() - 10 : 0;
		for (std::size_t i = first; i < _history.size(); ++i)
		{
			AddLog("%3zu: %s\n", i, _history[i].c_str());
		}
	}
	else
	{
		// A script that throws leaves an error line in the log and the console running; its text
		// stays in the history to be recalled and corrected.
		try
		{
			cvscriptx::Script script;
			script.Load(command);
		}
		catch (const std::exception& e)
		{
			// The interpreter's errors, and a service slot read while it is empty.
			AddLog("[error]: %s", e.what());
		}
	}
}

int Console::TextEditCallback(ImGuiInputTextCallbackData* data)
{
	switch (data->EventFlag)
	{
	case ImGuiInputTextFlags_CallbackCompletion:
		Complete(data);
		break;
	case ImGuiInputTextFlags_CallbackHistory:
		BrowseHistory(data);
		break;
	case ImGuiInputTextFlags_CallbackAlways:
		// Remembered because InsertHandPosition runs outside the callback, where ImGui's cursor is
		// not at hand.
		_cursorPos = data->CursorPos;
		break;
	default:
		break;
	}
	return 0;
}

void Console::Complete(ImGuiInputTextCallbackData* data)
{
	const int wordEnd = data->CursorPos;
	int wordStart = wordEnd;
	// Walks back from the cursor to a separator or the start of the line. In "a, he" with the
	// cursor at 5 it stops at 3, and the word is "he".
	while (wordStart > 0 && !IsWordSeparator(data->Buf[wordStart - 1]))
	{
		--wordStart;
	}
	const std::string_view word(data->Buf + wordStart, static_cast<std::size_t>(wordEnd - wordStart));

	std::vector<const std::string*> candidates;
	for (const auto& entry : _commands)
	{
		// Case matters, and an empty word matches every command, so Tab on an empty line lists
		// them all.
		if (std::string_view(entry.first).starts_with(word))
		{
			candidates.push_back(&entry.first);
		}
	}

	if (candidates.empty())
	{
		AddLog("No match for \"%.*s\"!\n", static_cast<int>(word.size()), word.data());
		return;
	}
	if (candidates.size() == 1)
	{
		// Deleting the word brings the cursor back to its start, which is where the full name is
		// then inserted.
		data->DeleteChars(wordStart, static_cast<int>(word.size()));
		data->InsertChars(data->CursorPos, candidates.front()->c_str());
		return;
	}

	// Extend the word while every candidate has the same next byte.
	std::size_t matchLength = word.size();
	// With "abcd(" and "abxy(" as candidates, "a" grows to "ab" and stops at c against x. The
	// first candidate's length bounds the search, since a shared prefix cannot be longer.
	for (;;)
	{
		const std::string& first = *candidates.front();
		if (matchLength >= first.size())
		{
			break;
		}
		const char next = first[matchLength];
		const bool allMatch = std::all_of(candidates.begin(), candidates.end(),
		                                  [&](const std::string* name)
		                                  { return matchLength < name->size() && (*name)[matchLength] == next; });
		if (!allMatch)
		{
			break;
		}
		++matchLength;
	}
	// Zero means an empty word and no shared first letter; the input then stays as it is and only
	// the list is printed.
	if (matchLength > 0)
	{
		const char* prefix = candidates.front()->c_str();
		data->DeleteChars(wordStart, static_cast<int>(word.size()));
		data->InsertChars(data->CursorPos, prefix, prefix + matchLength);
	}
	AddLog("Possible matches:\n");
	for (const std::string* name : candidates)
	{
		AddLog("- %s\n", name->c_str());
	}
}

// An empty _historyPos means the user's own line is showing. With three entries, Up goes to 2, 1,
// 0 and stays there; Down goes back up to 2 and then to the saved line.
void Console::BrowseHistory(ImGuiInputTextCallbackData* data)
{
	const std::optional<std::size_t> previous = _historyPos;
	if (data->EventKey == ImGuiKey_UpArrow)
	{
		if (!_historyPos)
		{
			if (!_history.empty())
			{
				_historyPos = _history.size() - 1;
			}
			// Kept on leaving the typed line, so that stepping down past the newest entry can
			// bring it back.
			_savedInput = data->Buf;
		}
		else if (*_historyPos > 0)
		{
			--*_historyPos;
		}
	}
	else if (data->EventKey == ImGuiKey_DownArrow)
	{
		if (_historyPos)
		{
			if (++*_historyPos >= _history.size())
			{
				_historyPos.reset();
			}
		}
		else
		{
			_savedInput = data->Buf;
		}
	}

	// The field is rewritten only when the position moved, so a key press at either end leaves the
	// text and any edits to it alone.
	if (previous != _historyPos)
	{
		const std::string& text = _historyPos ? _history[*_historyPos] : _savedInput;
		data->DeleteChars(0, data->BufTextLen);
		data->InsertChars(0, text.c_str());
	}
}

} // namespace velmorand::debug::gui
