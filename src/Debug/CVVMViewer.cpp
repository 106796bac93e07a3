/*
 * Draws an ImGui window onto the script virtual machine held by Locator: its scripts with a
 * coloured code listing, its global variables, its raw data and its tasks. Free functions turn VM
 * state into text, with ListingLine rendering one instruction as coloured runs, and the Draw
 * methods lay the results out, reading the VM through a const reference. Clicks on scripts, tasks
 * and links store an id and raise flags for scrolling or switching tabs, which later drawing acts
 * on and clears.
 */
#include "Debug/CVVMViewer.h"

#include "Debug/HexView.h"
#include "Locator.h"

#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <imgui_internal.h>
#include <velmorand/cvvm/CVVM.h>
#include <velmorand/cvvm/Names.h>

namespace velmorand::debug::gui
{

namespace
{

using cvvm::DataType;
using cvvm::Opcode;

constexpr float ListWidth = 240.0f;

// Prints into a small buffer first. snprintf returns the full length without the terminator, so 63
// characters still fit and 64 take the second pass.
template <typename... Args> std::string Format(const char* format, Args... args)
{
	char text[64];
	const int length = std::snprintf(text, sizeof(text), format, args...);
	if (length < 0)
	{
		return {};
	}
	if (static_cast<size_t>(length) < sizeof(text))
	{
		return { text, static_cast<size_t>(length) };
	}
	// "%f" of a huge float runs past the buffer.
	std::string whole(static_cast<size_t>(length), '\0');
	std::snprintf(whole.data(), whole.size() + 1, format, args...);
	return whole;
}

const char* Bool(bool value)
{
	return value ? "true" : "false";
}

// Script ids start at 1: id 1 is scripts[0], and id 0 or one past the count gives null. The
// pointer refers into the VM's own table.
const cvvm::VMScript* FindScript(const cvvm::CVVM& vm, uint32_t scriptId)
{
	const auto& scripts = vm.GetScripts();
	return scriptId >= 1 && scriptId <= scripts.size() ? &scripts[scriptId - 1] : nullptr;
}

void ColouredText(const ImVec4& colour, const std::string& text)
{
	ImGui::PushStyleColor(ImGuiCol_Text, colour);
	ImGui::TextUnformatted(text.data(), text.data() + text.size());
	ImGui::PopStyleColor();
}

} // namespace

// Reads one 32-bit cell as the given type. A VECTOR is shown as a single float like FLOAT, any
// non-zero BOOLEAN is true, and an unlisted type falls back to the signed integer with a marker.
std::string ValueText(uint32_t value, DataType type)
{
	const cvvm::VMValue cell(value);
	switch (type)
	{
	case DataType::INT:
		return std::to_string(cell.intVal);
	case DataType::FLOAT:
	case DataType::VECTOR:
		return Format("%f", static_cast<double>(cell.floatVal));
	case DataType::OBJECT:
		return std::to_string(cell.uintVal) + " (object)";
	case DataType::BOOLEAN:
		return Bool(cell.uintVal != 0);
	default:
		return std::to_string(cell.intVal) + " (unk type)";
	}
}

std::string VariableName(const cvvm::CVVM& vm, const cvvm::VMScript& script, uint32_t id)
{
	// Ids above the script's offset are locals. With an offset of 10, id 11 is localNames[0] and
	// id 12 is localNames[1], while id 10 is still looked up as a global. A local without a name
	// gets the unknown name after its prefix.
	if (id > script.variablesOffset)
	{
		const uint64_t local = static_cast<uint64_t>(id) - script.variablesOffset - 1;
		const auto& names = script.localNames;
		return "local " + (local < names.size() ? names[local] : std::string(cvvm::UnknownName));
	}
	return "global " + std::string(vm.GetGlobalName(id));
}

uint32_t ListingLength(const cvvm::CVVM& vm, const cvvm::VMScript& script)
{
	// Counts the instructions up to and including the first END: a script at address 5 with END at
	// 8 has 4 lines. Without an END the listing runs to the end of the code, and a start past the
	// end gives 0.
	const auto& code = vm.GetInstructions();
	for (size_t address = script.instructionAddress; address < code.size(); ++address)
	{
		if (code[address].code == Opcode::END)
		{
			return static_cast<uint32_t>(address - script.instructionAddress + 1);
		}
	}
	return script.instructionAddress < code.size() ? static_cast<uint32_t>(code.size() - script.instructionAddress) : 0;
}

std::vector<ListingRun> ListingLine(const cvvm::CVVM& vm, const cvvm::VMScript& script, uint32_t address)
{
	const auto& code = vm.GetInstructions();
	if (address >= code.size())
	{
		return {};
	}
	const cvvm::VMInstruction& instruction = code[address];
	const uint32_t data = instruction.data.uintVal;
	const std::string mnemonic(cvvm::Mnemonic(instruction.code));
	const std::string suffix(cvvm::Suffix(instruction.type));

	std::vector<ListingRun> runs;
	// Five is the longest line: a RUN with address, mnemonic, "async", script name and parameter
	// count.
	runs.reserve(5);
	runs.push_back({ Format("0x%04x:", address), listing::Address });
	switch (instruction.code)
	{
	case Opcode::JZ:
	case Opcode::JMP:
	case Opcode::EXCEPT:
		runs.push_back({ mnemonic, listing::Mnemonic });
		runs.push_back({ Format("0x%04x", data), listing::Operand });
		break;
	case Opcode::PUSH:
		runs.push_back({ mnemonic + suffix, listing::Mnemonic });
		if (instruction.mode == cvvm::mode::Reference)
		{
			runs.push_back({ VariableName(vm, script, data), listing::Text });
		}
		else if (instruction.mode == cvvm::mode::Immediate)
		{
			runs.push_back({ ValueText(data, instruction.type), listing::Operand });
		}
		break;
	case Opcode::POP:
		runs.push_back({ mnemonic + suffix, listing::Mnemonic });
		if (instruction.mode == cvvm::mode::Reference)
		{
			runs.push_back({ VariableName(vm, script, data), listing::Text });
		}
		break;
	case Opcode::ADD:
	case Opcode::SUB:
	case Opcode::CAST:
		runs.push_back({ mnemonic + suffix, listing::Mnemonic });
		break;
	case Opcode::SYS:
	{
		runs.push_back({ mnemonic, listing::Mnemonic });
		const auto& functions = vm.GetFunctions();
		runs.push_back({ data < functions.size() ? functions[data].name : Format("FUNC_%u", data), listing::Name });
		break;
	}
	case Opcode::RUN:
	{
		runs.push_back({ mnemonic, listing::Mnemonic });
		if (instruction.mode == cvvm::mode::Async)
		{
			runs.push_back({ "async", listing::Text });
		}
		// The operand is a script id. Since FindScript rejects 0, a link stored here is non-zero,
		// which lets 0 mean a run without a link.
		if (const cvvm::VMScript* called = FindScript(vm, data); called != nullptr)
		{
			runs.push_back({ called->name, listing::Name, data });
			runs.push_back(
			    { Format("// expecting %d parameters", static_cast<int>(called->parameterCount)), listing::Address });
		}
		else
		{
			runs.push_back({ std::string(cvvm::UnknownName), listing::Name });
		}
		break;
	}
	case Opcode::ENDEXCEPT:
		runs.push_back({ instruction.mode != cvvm::mode::EndBlock ? "YIELD" : "ENDEXCEPT", listing::Mnemonic });
		break;
	case Opcode::SWAP:
		// The type picks the form: INT is a plain swap, and any other type is a copy whose
		// direction comes from the mode and whose operand is shown as a signed number.
		if (instruction.type == DataType::INT)
		{
			runs.push_back({ "SWAP", listing::Mnemonic });
		}
		else
		{
			runs.push_back({ instruction.mode == cvvm::mode::CopyFrom ? "COPY from" : "COPY to", listing::Mnemonic });
			runs.push_back({ Format("%d", instruction.data.intVal), listing::Operand });
		}
		break;
	default:
		runs.push_back({ mnemonic, listing::Mnemonic });
		break;
	}
	return runs;
}

// Returns true in the frame the left button goes down over the link. The ID comes from the text
// and the current ID stack, so callers that may show equal texts push an ID of their own first.
bool Hyperlink(ImVec4 colour, const char* text)
{
	ImGuiWindow* window = ImGui::GetCurrentWindow();
	if (window->SkipItems)
	{
		return false;
	}
	const ImGuiID id = window->GetID(text);
	const ImVec2 size = ImGui::CalcTextSize(text);
	const ImVec2 position(window->DC.CursorPos.x, window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset);
	const ImRect box(position, ImVec2(position.x + size.x, position.y + size.y));
	// ItemSize moves the layout cursor before ItemAdd can reject a clipped item, so a link
	// scrolled out of view still takes up its space.
	ImGui::ItemSize(size, 0.0f);
	if (!ImGui::ItemAdd(box, id))
	{
		return false;
	}
	const ImU32 packed = ImGui::GetColorU32(colour);
	window->DrawList->AddText(position, packed, text);
	// As ImGui's own text does, so that logging the window's contents includes links.
	if (GImGui->LogEnabled)
	{
		ImGui::LogRenderedText(&position, text);
	}
	if (!ImGui::ItemHoverable(box, id))
	{
		return false;
	}
	window->DrawList->AddLine(ImVec2(box.Min.x, box.Max.y), box.Max, packed, 1.0f);
	return ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

CVVMViewer::CVVMViewer() : Window("CVVM Viewer", ImVec2(720.0f, 612.0f)) {}

// Just records the request: the id need not exist, and an unknown one is shown under the unknown
// name. Asking for the Scripts tab as well lets a link in the task pane lead there.
void CVVMViewer::SelectScript(uint32_t scriptId)
{
	selectedScript = scriptId;
	scrollToScript = true;
	scrollCodeToTop = true;
	selectScriptsTab = true;
}

// Each flag waits until its own tab is drawn, so the stack and the handler list both start at the
// top for a new task even when opened later.
void CVVMViewer::SelectTask(uint32_t taskId)
{
	selectedTask = taskId;
	scrollStackToTop = true;
	scrollHandlersToTop = true;
}

void CVVMViewer::Draw()
{
	if (!Locator::cvvm)
	{
		return;
	}
	const cvvm::CVVM& vm = Locator::cvvm.value();
	if (!ImGui::BeginTabBar("##Tabs"))
	{
		return;
	}
	// The tab bar may take a frame to switch; until then the Tasks tab must leave
	// scrollToScript to the script list.
	const bool scriptsTabPending = selectScriptsTab;
	const ImGuiTabItemFlags scriptsFlags = selectScriptsTab ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
	// Cleared before the tabs are drawn: a link clicked further down sets it again, and that
	// request has to last until the next frame. Clearing it afterwards would lose the click.
	selectScriptsTab = false;
	if (ImGui::BeginTabItem("Scripts", nullptr, scriptsFlags))
	{
		DrawScripts(vm);
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Variables"))
	{
		DrawVariables(vm);
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Data"))
	{
		HexView("##data", vm.GetData(), 0);
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Tasks"))
	{
		DrawTasks(vm, scriptsTabPending);
		ImGui::EndTabItem();
	}
	ImGui::EndTabBar();
}

void CVVMViewer::DrawScripts(const cvvm::CVVM& vm)
{
	const auto& scripts = vm.GetScripts();
	const cvvm::VMScript* selected = FindScript(vm, selectedScript);
	if (ImGui::BeginListBox("##scripts", ImVec2(ListWidth, -FLT_MIN)))
	{
		ImGuiListClipper clipper;
		clipper.Begin(static_cast<int>(std::min<size_t>(scripts.size(), INT_MAX)));
		if (scrollToScript && selected != nullptr)
		{
			// The clipper skips rows out of view, and scrolling to a row works just while that row
			// is being drawn. This forces it in: id 7 is the range from 6 up to but not including
			// 7.
			clipper.ForceDisplayRangeByIndices(static_cast<int>(selectedScript - 1), static_cast<int>(selectedScript));
		}
		while (clipper.Step())
		{
			for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
			{
				const auto id = static_cast<uint32_t>(i) + 1;
				ImGui::PushID(i);
				if (ImGui::Selectable(scripts[static_cast<size_t>(i)].name.c_str(), id == selectedScript))
				{
					SelectScript(id);
				}
				if (scrollToScript && id == selectedScript)
				{
					ImGui::SetScrollHereY(0.25f);
					scrollToScript = false;
				}
				ImGui::PopID();
			}
		}
		// Nothing to scroll to.
		if (selected == nullptr)
		{
			scrollToScript = false;
		}
		ImGui::EndListBox();
	}
	ImGui::SameLine();
	if (ImGui::BeginChild("##script"))
	{
		selected = FindScript(vm, selectedScript);
		if (selected != nullptr)
		{
			DrawScript(vm, *selected);
		}
		else
		{
			ImGui::Text("ID: %d", static_cast<int>(selectedScript));
			ImGui::SameLine();
			ImGui::Text("Name: %s", cvvm::UnknownName.data());
		}
	}
	ImGui::EndChild();
}

void CVVMViewer::DrawScript(const cvvm::CVVM& vm, const cvvm::VMScript& script)
{
	ImGui::Text("ID: %d", static_cast<int>(script.scriptId));
	ImGui::SameLine();
	ImGui::Text("Name: %s", script.name.c_str());
	ImGui::Text("Type: %s", cvvm::ScriptTypeName(script.type).data());
	ImGui::Text("File: %s", script.filename.c_str());
	ImGui::Text("Instruction address: 0x%04x", script.instructionAddress);
	ImGui::Text("Variables offset: 0x%04x", script.variablesOffset);
	ImGui::SameLine();
	ImGui::Text("Parameter count: %d", static_cast<int>(script.parameterCount));

	if (!ImGui::BeginTabBar("##ScriptTabs"))
	{
		return;
	}
	if (ImGui::BeginTabItem("Code"))
	{
		DrawCode(vm, script);
		ImGui::EndTabItem();
	}
	if (ImGui::BeginTabItem("Local Variables"))
	{
		ImGui::PushItemWidth(-FLT_MIN);
		const auto getter = [](void* data, int index, const char** text)
		{
			*text = (*static_cast<const std::vector<std::string>*>(data))[static_cast<size_t>(index)].c_str();
			return true;
		};
		// The const is dropped to fit the void pointer parameter; the getter just reads the names.
		auto* names = const_cast<std::vector<std::string>*>(&script.localNames);
		ImGui::ListBox("##", &_selectedLocal, getter, names, static_cast<int>(std::min<size_t>(names->size(), INT_MAX)),
		               21);
		ImGui::PopItemWidth();
		ImGui::EndTabItem();
	}
	ImGui::EndTabBar();
}

void CVVMViewer::DrawCode(const cvvm::CVVM& vm, const cvvm::VMScript& script)
{
	// The child takes its background when it begins, so the colours come first. The pop at the end
	// must match these four pushes and runs even when the child is not visible.
	ImGui::PushStyleColor(ImGuiCol_ChildBg, listing::Background);
	ImGui::PushStyleColor(ImGuiCol_Text, listing::Text);
	ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, listing::Background);
	ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, listing::Address);
	if (ImGui::BeginChild("##code"))
	{
		if (scrollCodeToTop)
		{
			ImGui::SetScrollY(0.0f);
			scrollCodeToTop = false;
		}
		const auto& code = vm.GetInstructions();
		ListingCache& cache = _listing;
		// Finding the END is a linear scan, so its result is kept between frames. It is reused
		// while buffer, size and start address match and the last line is still an END, or the
		// listing is empty or reaches the end of the code. For address 5 and length 4 the line
		// checked is code[8].
		const bool cached = cache.code == code.data() && cache.codeSize == code.size() &&
		                    cache.address == script.instructionAddress &&
		                    (cache.length == 0 || cache.address + uint64_t { cache.length } == code.size() ||
		                     code[cache.address + cache.length - 1].code == Opcode::END);
		if (!cached)
		{
			cache = { code.data(), code.size(), script.instructionAddress, ListingLength(vm, script) };
		}

		ImGuiListClipper clipper;
		clipper.Begin(static_cast<int>(std::min<uint32_t>(cache.length, INT_MAX)),
		              ImGui::GetTextLineHeightWithSpacing());
		while (clipper.Step())
		{
			for (int line = clipper.DisplayStart; line < clipper.DisplayEnd; ++line)
			{
				const uint32_t address = script.instructionAddress + static_cast<uint32_t>(line);
				// Two lines may call the same script, and their links would otherwise share an ID.
				ImGui::PushID(line);
				bool first = true;
				for (const ListingRun& run : ListingLine(vm, script, address))
				{
					if (!first)
					{
						ImGui::SameLine();
					}
					first = false;
					if (run.scriptLink != 0)
					{
						if (Hyperlink(run.colour, run.text.c_str()))
						{
							// The flags set here take effect in the next frame; the rest of this
							// one still lists the current script.
							SelectScript(run.scriptLink);
						}
					}
					else
					{
						ColouredText(run.colour, run.text);
					}
				}
				ImGui::PopID();
			}
		}
	}
	ImGui::EndChild();
	ImGui::PopStyleColor(4);
}

void CVVMViewer::DrawVariables(const cvvm::CVVM& vm)
{
	const auto& variables = vm.GetVariables();
	if (ImGui::BeginChild("left pane", ImVec2(ListWidth, 0.0f), true))
	{
		ImGuiListClipper clipper;
		clipper.Begin(static_cast<int>(std::min<size_t>(variables.size(), INT_MAX)));
		while (clipper.Step())
		{
			for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
			{
				ImGui::PushID(i);
				if (ImGui::Selectable(std::string(vm.GetGlobalName(static_cast<uint32_t>(i))).c_str(),
				                      i == _selectedVariable))
				{
					_selectedVariable = i;
				}
				ImGui::PopID();
			}
		}
	}
	ImGui::EndChild();
	ImGui::SameLine();
	if (ImGui::BeginChild("item view"))
	{
		ImGui::Text("Variable ID: %s", std::to_string(_selectedVariable).c_str());
		// The stored index may lie outside the table, which can be empty or of another size than
		// when the row was picked.
		if (_selectedVariable >= 0 && static_cast<size_t>(_selectedVariable) < variables.size())
		{
			const auto& variable = variables[static_cast<size_t>(_selectedVariable)];
			ImGui::Text("Variable Name: %s",
			            std::string(vm.GetGlobalName(static_cast<uint32_t>(_selectedVariable))).c_str());
			ImGui::Text("Variable Value: %s", ValueText(variable.value.uintVal, variable.type).c_str());
		}
		else
		{
			ImGui::Text("Variable Name: %s", cvvm::UnknownName.data());
			ImGui::Text("Variable Value: %s", cvvm::UnknownName.data());
		}
	}
	ImGui::EndChild();
}

void CVVMViewer::DrawTasks(const cvvm::CVVM& vm, bool scriptsTabPending)
{
	const auto& tasks = vm.GetTasks();
	if (ImGui::BeginListBox("##tasks", ImVec2(ListWidth, -FLT_MIN)))
	{
		for (const auto& [id, task] : tasks)
		{
			// Keyed by task id, as several tasks can carry the same name.
			ImGui::PushID(static_cast<int>(id));
			if (ImGui::Selectable(task.name.c_str(), id == selectedTask))
			{
				SelectTask(id);
			}
			if (scrollToScript && id == selectedTask)
			{
				ImGui::SetScrollHereY(0.25f);
				if (!scriptsTabPending)
				{
					scrollToScript = false;
				}
			}
			ImGui::PopID();
		}
		ImGui::EndListBox();
	}

	// Searched after the list is drawn, so a click there counts at once, and anew each frame,
	// because the selected task may have ended. In that case the detail pane is left out.
	const auto found = tasks.find(selectedTask);
	if (found == tasks.end())
	{
		return;
	}
	const cvvm::VMTask& task = found->second;
	ImGui::SameLine();
	if (ImGui::BeginChild("##task"))
	{
		ImGui::Text("Task ID: %d", static_cast<int>(task.taskId));
		ImGui::Text("Script ID: %d", static_cast<int>(task.scriptId));
		ImGui::SameLine();
		// This link and the waiting task further down both show numbers; without the pushed IDs
		// equal numbers would clash.
		ImGui::PushID("script id");
		if (Hyperlink(listing::Name, std::to_string(task.scriptId).c_str()))
		{
			SelectScript(task.scriptId);
		}
		ImGui::PopID();
		ImGui::Text("Type: %s", cvvm::ScriptTypeName(task.type).data());
		ImGui::TextUnformatted("Name: ");
		ImGui::SameLine();
		ImGui::PushID("script name");
		if (Hyperlink(listing::Name, task.name.c_str()))
		{
			SelectScript(task.scriptId);
		}
		ImGui::PopID();
		ImGui::Text("File: %s", task.filename.c_str());
		ImGui::Text("Variables offset: 0x%04x", task.variablesOffset);
		ImGui::Text("Instruction address: 0x%04x", task.instructionAddress);
		ImGui::Text("Prev instruction address: 0x%04x", task.prevInstructionAddress);
		ImGui::Text("Ticks: %d", static_cast<int>(task.ticks));
		ImGui::Text("Sleeping: %s", Bool(task.sleeping));
		ImGui::TextUnformatted("Waiting task number: ");
		// Zero means the task waits for none, and the label is left without a link.
		if (task.waitingTaskId != 0)
		{
			ImGui::SameLine();
			ImGui::PushID("waiting task");
			if (Hyperlink(listing::Name, std::to_string(task.waitingTaskId).c_str()))
			{
				SelectTask(task.waitingTaskId);
			}
			ImGui::PopID();
		}
		ImGui::Text("Stop: %s", Bool(task.stop));
		ImGui::Text("In exception handler: %s", Bool(task.inExceptionHandler));
		ImGui::Text("Current exception handler: %d", task.currentExceptionHandlerIndex);
		ImGui::Text("Yield: %s", Bool(task.yield));

		if (ImGui::BeginTabBar("##TaskTabs"))
		{
			if (ImGui::BeginTabItem("Local Variables"))
			{
				for (size_t i = 0; i < task.locals.size(); ++i)
				{
					const auto& local = task.locals[i];
					ImGui::Text("%s = %s", std::string(vm.GetLocalName(task, i)).c_str(),
					            ValueText(local.value.uintVal, local.type).c_str());
				}
				ImGui::EndTabItem();
			}
			if (ImGui::BeginTabItem("Stack"))
			{
				if (ImGui::BeginChild("##stack"))
				{
					// The child window is the same for each task, so without this it would keep
					// the scroll position of the task shown before.
					if (scrollStackToTop)
					{
						ImGui::SetScrollY(0.0f);
						scrollStackToTop = false;
					}
					// Capped at the array capacity, so that a larger count cannot lead the loop
					// past the values and types.
					const uint32_t count = std::min(task.stack.count, cvvm::VMStack::Capacity);
					for (uint32_t i = 0; i < count; ++i)
					{
						ImGui::TextUnformatted(ValueText(task.stack.values[i].uintVal, task.stack.types[i]).c_str());
					}
				}
				ImGui::EndChild();
				ImGui::EndTabItem();
			}
			if (ImGui::BeginTabItem("Exception handlers"))
			{
				if (ImGui::BeginChild("##exception_handlers"))
				{
					if (scrollHandlersToTop)
					{
						ImGui::SetScrollY(0.0f);
						scrollHandlersToTop = false;
					}
					for (const uint32_t ip : task.exceptionHandlerIps)
					{
						ImGui::Text("0x%04x", ip);
					}
				}
				ImGui::EndChild();
				ImGui::EndTabItem();
			}
			ImGui::EndTabBar();
		}
	}
	ImGui::EndChild();
}

} // namespace velmorand::debug::gui
