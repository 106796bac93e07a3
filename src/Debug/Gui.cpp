#include "Debug/Gui.h"

#include "Common/Log.h"
#include "Debug/Audio.h"
#include "Debug/CVVMViewer.h"
#include "Debug/Console.h"
#include "Debug/GuiSettings.h"
#include "Debug/LandIsland.h"
#include "Debug/MeshViewer.h"
#include "Debug/PathFinding.h"
#include "Debug/Profiler.h"
#include "Debug/TempleInterior.h"
#include "Debug/TextureViewer.h"
#include "EngineConfig.h"
#include "Locator.h"
#include "OutputPaths.h"
#include "Windowing/WindowingInterface.h"

#include <SDL.h>
#include <algorithm>
#include <imgui_impl_sdl.h>
#include <imgui_internal.h>
#include <string_view>
#include <velmorand/output/WholeFile.h>
#include <velmorand/rhi/Rhi.h>

namespace velmorand::debug::gui
{

std::unique_ptr<DebugGuiInterface> Gui::Create(graphics::RenderViewId viewId)
{
	IMGUI_CHECKVERSION();
	ImGuiContext* context = ImGui::CreateContext();
	ImGui::SetCurrentContext(context);
	ImGuiIO& io = ImGui::GetIO();
	io.BackendRendererName = "imgui_impl_bgfx";
	io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

	// In the menu's order: Profiler, MeshViewer, TextureViewer, Console, LandIsland,
	// CVVMViewer, PathFinding, Audio, TempleInterior.
	std::vector<std::unique_ptr<Window>> windows;
	windows.push_back(std::make_unique<Profiler>());
	windows.push_back(std::make_unique<MeshViewer>());
	windows.push_back(std::make_unique<TextureViewer>());
	windows.push_back(std::make_unique<Console>());
	windows.push_back(std::make_unique<LandIsland>());
	windows.push_back(std::make_unique<CVVMViewer>());
	windows.push_back(std::make_unique<PathFinding>());
	windows.push_back(std::make_unique<Audio>());
	windows.push_back(std::make_unique<TempleInterior>());

	SDL_Window* sdlWindow = Locator::windowing ? Locator::windowing.value().GetWindow() : nullptr;
	// The SDL2 back end dereferences its window; without one the GUI is driven
	// through io alone.
	const bool headless = sdlWindow == nullptr;
	// Headless until the back end has started: a failure before then has none to shut down.
	auto gui = std::unique_ptr<Gui>(new Gui(context, true, viewId, std::move(windows)));
	gui->CreateRenderResources();

	if (headless)
	{
		const glm::u16vec2 resolution =
		    Locator::engineConfig ? Locator::engineConfig.value().windowResolution : EngineConfig {}.windowResolution;
		io.DisplaySize = ImVec2(static_cast<float>(resolution.x), static_cast<float>(resolution.y));
		io.DeltaTime = 1.0f / 60.0f;
	}
	else
	{
		if (!ImGui_ImplSDL2_InitForOpenGL(sdlWindow, nullptr))
		{
			return nullptr;
		}
		gui->_headless = false;
	}
	return gui;
}

Gui::Gui(ImGuiContext* context, bool headless, graphics::RenderViewId viewId,
         std::vector<std::unique_ptr<Window>>&& windows)
    : _context(context), _headless(headless), _viewId(static_cast<uint8_t>(viewId)), _windows(std::move(windows))
{
}

Gui::~Gui()
{
	ImGui::SetCurrentContext(_context);
	// As ImGui does at its end once it has read them (never an empty file from a GUI
	// that drew no frame), but whole, from what the frames kept: nothing here needs
	// memory. ImGui itself is then left nothing to write.
	ImGuiIO& io = ImGui::GetIO();
	SaveKeptSettings();
	io.IniFilename = nullptr;
	if (!_headless)
	{
		ImGui_ImplSDL2_Shutdown();
	}
	ImGui::DestroyContext(_context);
	for (const rhi::UniformHandle uniform : { _uImageLodEnabled, _sTex })
	{
		if (rhi::isValid(uniform))
		{
			rhi::destroy(uniform);
		}
	}
	if (rhi::isValid(_fontTexture))
	{
		rhi::destroy(_fontTexture);
	}
	for (const rhi::ProgramHandle program : { _imageProgram, _program })
	{
		if (rhi::isValid(program))
		{
			rhi::destroy(program);
		}
	}
}

Window* Gui::FindWindow(const std::string& name) const
{
	const auto found = std::find_if(_windows.begin(), _windows.end(),
	                                [&name](const auto& window) { return window->GetName() == name; });
	return found != _windows.end() ? found->get() : nullptr;
}

void Gui::SetScale(float scale)
{
	ImGui::SetCurrentContext(_context);
	// Rebuilt from the default sizes, so repeated calls do not compound.
	if (scale != _scale)
	{
		ImGuiStyle& style = ImGui::GetStyle();
		ImGuiStyle scaled;
		scaled.ScaleAllSizes(scale);
		std::copy(std::begin(style.Colors), std::end(style.Colors), std::begin(scaled.Colors));
		style = scaled;
		_scale = scale;
	}
	ImGui::GetIO().FontGlobalScale = scale;
}

bool Gui::ProcessEvent(const SDL_Event& event)
{
	ImGui::SetCurrentContext(_context);
	for (const auto& window : _windows)
	{
		window->ProcessEvent(event);
	}
	if (!_headless)
	{
		HandOnKeptKeys();
		if (_keyTaps.Admit(event))
		{
			ImGui_ImplSDL2_ProcessEvent(&event);
		}
	}

	const ImGuiIO& io = ImGui::GetIO();
	_stealsFocus = io.WantCaptureMouse;
	switch (event.type)
	{
	case SDL_QUIT:
		_stealsFocus = false;
		break;
	case SDL_WINDOWEVENT:
		if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
		{
			_stealsFocus = false;
		}
		break;
	case SDL_KEYDOWN:
	case SDL_KEYUP:
		_stealsFocus = io.WantCaptureKeyboard;
		break;
	case SDL_TEXTINPUT:
		_stealsFocus = io.WantTextInput;
		break;
	default:
		break;
	}
	return _stealsFocus;
}

bool Gui::Loop()
{
	ImGui::SetCurrentContext(_context);
	for (const auto& window : _windows)
	{
		window->WindowUpdate();
	}

	if (!_headless)
	{
		HandOnKeptKeys();
		ImGui_ImplSDL2_NewFrame();
	}
	ImGui::GetIO().DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
	// ImGui would write its settings file (io.IniFilename, "imgui.ini" in the current
	// directory) over itself in place: it is kept from the file during the frame's
	// start, which then only says when a save is due, and the GUI saves it whole.
	ImGuiIO& io = ImGui::GetIO();
	const char* settingsFile = io.IniFilename;
	if (!_context->SettingsLoaded && settingsFile != nullptr)
	{
		ImGui::LoadIniSettingsFromDisk(settingsFile);
	}
	io.IniFilename = nullptr;
	ImGui::NewFrame();
	io.IniFilename = settingsFile;
	_inputRead = true;

	if (ShowMenu())
	{
		// Nothing more is drawn; the frame still ends, so a later frame can begin.
		ImGui::EndFrame();
		KeepSettings(settingsFile);
		return true;
	}
	for (const auto& window : _windows)
	{
		window->WindowDraw();
	}
	if (Locator::engineConfig && Locator::engineConfig.value().showVillagerNames)
	{
		ShowVillagerNames();
	}
	ShowGameDetailsOverlay();
	ImGui::Render();
	KeepSettings(settingsFile);
	return false;
}

void Gui::KeepSettings(const char* file)
{
	ImGuiIO& io = ImGui::GetIO();
	if (file == nullptr || !_context->SettingsLoaded)
	{
		return;
	}
	// Whenever they may have changed: a window moved, resized or folded (ImGui then
	// counts down to its save), or one more window; the first frame's as they were read.
	const bool due = io.WantSaveIniSettings;
	if (due || _context->SettingsDirtyTimer > 0.0f || _context->Windows.Size != _keptWindows)
	{
		_keptWindows = _context->Windows.Size;
		// Its count-down to the save goes on: the text taken ahead of it is no save.
		const float dirty = _context->SettingsDirtyTimer;
		size_t size = 0;
		const char* settings = ImGui::SaveIniSettingsToMemory(&size);
		gui::KeepSettings(file, std::string_view(settings, size));
		_context->SettingsDirtyTimer = dirty;
	}
	io.WantSaveIniSettings = false;
	// A few seconds after a window moved, as ImGui itself would save them.
	if (due)
	{
		SaveKeptSettings();
	}
}

void Gui::HandOnKeptKeys()
{
	if (!_inputRead)
	{
		return;
	}
	_inputRead = false;
	for (const SDL_Event& event : _keyTaps.NextFrame())
	{
		ImGui_ImplSDL2_ProcessEvent(&event);
	}
}

void Gui::Draw()
{
	ImGui::SetCurrentContext(_context);
	// No draw data after a frame that ended in Quit.
	if (ImDrawData* drawData = ImGui::GetDrawData(); drawData != nullptr)
	{
		RenderDrawData(drawData);
	}
}

} // namespace velmorand::debug::gui
