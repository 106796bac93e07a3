/*
 * Draws an ImGui window for browsing the audio manager's sound groups, music entries and live
 * emitters, and for playing them. Each frame Draw fetches the manager from Locator and hands it to
 * the open tab, which lists what the manager reports and calls back into it on clicks. Selections
 * and the play type live in the window object, so they last between frames, and the sound and
 * music tabs share one play type. The emitter tab also walks the ECS registry.
 */
#include "Debug/Audio.h"

#include "Audio/AudioManagerInterface.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Registry.h"
#include "Locator.h"

#include <array>
#include <string>

namespace velmorand::debug::gui
{

namespace
{

// The position in this table is what the combo stores and what is cast to audio::PlayType, so the
// order has to follow that enum's values. Index 1 is "Once", the window's starting choice.
constexpr std::array<const char*, 3> k_PlayTypeNames = { "Repeat", "Once", "Overlap" };
const ImVec4 k_Red { 1.0f, 0.0f, 0.0f, 1.0f };
const ImVec4 k_Green { 0.0f, 1.0f, 0.0f, 1.0f };

// Compares the masked bits, not the whole id, so an id that differs above the mask still counts as
// none. The starting value 0xFFFFFFFF has every bit set and therefore equals the mask after
// masking.
bool IsNoSound(uint32_t id)
{
	return (id & registry::k_EntityIndexMask) == registry::k_EntityIndexMask;
}

void StatusText(audio::AudioStatus status)
{
	switch (status)
	{
	case audio::AudioStatus::Initial:
		ImGui::TextColored(k_Red, "Initial");
		break;
	case audio::AudioStatus::Playing:
		ImGui::TextColored(k_Green, "Playing");
		break;
	case audio::AudioStatus::Paused:
		ImGui::TextColored(k_Red, "Paused");
		break;
	case audio::AudioStatus::Stopped:
		ImGui::TextColored(k_Red, "Stopped");
		break;
	default:
		ImGui::TextColored(k_Red, "%u", static_cast<uint32_t>(status));
		break;
	}
}

// Column headers, then the separator under them.
template <size_t N> void ColumnHeaders(const std::array<const char*, N>& headers)
{
	// NextColumn after the last header wraps to the first cell of the next row, provided the
	// current column count equals N. With another count the rows that follow would start in the
	// wrong column.
	for (const char* header : headers)
	{
		ImGui::TextUnformatted(header);
		ImGui::NextColumn();
	}
	ImGui::Separator();
}

// The emitters in storage order, last stored first; nothing without a registry.
template <typename Func> void EachEmitter(Func func)
{
	if (!Locator::ecsRegistry)
	{
		return;
	}
	const auto& registry = Locator::ecsRegistry.value();
	for (const auto entity : registry.View<const ecs::components::AudioEmitter>())
	{
		func(entity, registry.Get<ecs::components::AudioEmitter>(entity));
	}
}

} // namespace

Audio::Audio() : Window("Audio Player", ImVec2(600.0f, 600.0f)) {}

void Audio::Draw()
{
	if (!Locator::audioManager)
	{
		return;
	}
	auto& audio = Locator::audioManager.value();
	ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 5.0f);
	if (ImGui::BeginTabBar("Tabs"))
	{
		if (ImGui::BeginTabItem("Sound"))
		{
			ImGui::TextUnformatted("View sound packs and their contents");
			ImGui::Separator();
			DrawSoundTab(audio);
			ImGui::EndTabItem();
		}
		if (ImGui::BeginTabItem("Music"))
		{
			ImGui::TextUnformatted("View music packs and their contents");
			ImGui::Separator();
			DrawMusicTab(audio);
			ImGui::EndTabItem();
		}
		if (ImGui::BeginTabItem("Emitters"))
		{
			ImGui::TextUnformatted("Manage sound emitters");
			ImGui::Separator();
			DrawEmittersTab(audio);
			ImGui::EndTabItem();
		}
		ImGui::EndTabBar();
	}
	ImGui::Separator();
	ImGui::PopStyleVar();
}

void Audio::DrawPlayTypeCombo()
{
	ImGui::SameLine();
	ImGui::Combo("PlayType", &_playType, k_PlayTypeNames.data(), static_cast<int>(k_PlayTypeNames.size()));
}

void Audio::DrawSoundTab(audio::AudioManagerInterface& audio)
{
	// Read before the combo below is drawn, so a new choice applies from the next frame on.
	const auto playType = static_cast<audio::PlayType>(_playType);
	// Button comes first in the condition because it also draws the button; the other way round it
	// would vanish while no sound is selected.
	if (ImGui::Button("Play") && !IsNoSound(_selectedSound))
	{
		audio.PlaySound(_selectedSound, playType);
	}
	DrawPlayTypeCombo();

	auto& groups = audio.GetSoundGroups();
	ImGui::BeginChild("SoundPacks", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f, 0.0f), true);
	// The sort buttons are there and change nothing, as in the original tool.
	ImGui::Button("Sort by sound count");
	ImGui::SameLine();
	ImGui::Button("Sort by bytes");
	ImGui::Columns(3, "SoundPackColumns", true);
	ColumnHeaders(std::array { "File", "Description", "Sounds" });
	for (const auto& [name, ids] : groups)
	{
		if (ImGui::Selectable(name.c_str(), name == _selectedSoundPack, ImGuiSelectableFlags_SpanAllColumns))
		{
			_selectedSoundPack = name;
		}
		ImGui::NextColumn();
		ImGui::TextUnformatted(name.c_str());
		ImGui::NextColumn();
		ImGui::Text("%zu", ids.size());
		ImGui::NextColumn();
	}
	ImGui::Columns(1);
	ImGui::EndChild();

	ImGui::SameLine();
	ImGui::BeginChild("Sounds");
	const ImGuiStyle& style = ImGui::GetStyle();
	// The outer columns fit their sample text plus spacing, and the name column takes the rest:
	// with a content width of 500, an id width of 40 and a length width of 110 it gets 350.
	const float idWidth = 2.0f * style.ItemSpacing.x + ImGui::CalcTextSize("123").x;
	const float lengthWidth = 2.0f * style.ItemSpacing.x + ImGui::CalcTextSize("Length in (s)").x;
	ImGui::Columns(3, "SoundColumns");
	ImGui::SetColumnWidth(0, idWidth);
	ImGui::SetColumnWidth(1, ImGui::GetWindowContentRegionWidth() - idWidth - lengthWidth);
	ImGui::SetColumnWidth(2, lengthWidth);
	ColumnHeaders(std::array { "id", "Name / Play", "Length in (s)" });
	if (const auto group = groups.find(_selectedSoundPack); group != groups.end())
	{
		for (const audio::SoundId id : group->second)
		{
			// ImGui hides what follows ##, so "##12" gives the row of sound 12 an ID without
			// showing text; the visible id is written over it below.
			const std::string label = "##" + std::to_string(id);
			if (ImGui::Selectable(label.c_str(), id == _selectedSound, ImGuiSelectableFlags_SpanAllColumns))
			{
				// Compared before the assignment below: the first click on a row selects it, and a
				// click on the row already selected plays it.
				if (id == _selectedSound)
				{
					audio.PlaySound(id, playType);
				}
				_selectedSound = id;
			}
			const auto& sound = audio.GetSound(id);
			// The selectable spans the row from the first cell, which it shares.
			ImGui::SameLine();
			ImGui::Text("%u", id);
			ImGui::NextColumn();
			ImGui::TextUnformatted(sound.name.c_str());
			ImGui::NextColumn();
			if (sound.duration < 0.0f)
			{
				ImGui::TextColored(k_Red, "N/A");
			}
			else
			{
				ImGui::TextColored(k_Green, "%f", static_cast<double>(sound.duration));
			}
			ImGui::NextColumn();
		}
	}
	ImGui::Columns(1);
	ImGui::EndChild();
}

void Audio::DrawMusicTab(audio::AudioManagerInterface& audio)
{
	const auto playType = static_cast<audio::PlayType>(_playType);
	if (ImGui::Button("Play") && !_selectedMusic.empty())
	{
		audio.PlayMusic(_selectedMusic, playType);
	}
	DrawPlayTypeCombo();

	ImGui::BeginChild("MusicPacks", ImVec2(0.0f, 0.0f), true);
	// One column: a header over the list.
	ImGui::TextUnformatted("Name");
	ImGui::Separator();
	for (const auto& entry : audio.GetMusicEntries())
	{
		if (ImGui::Selectable(entry.c_str(), entry == _selectedMusic))
		{
			// The old selection is still in place here, so a second click on an entry starts it
			// and the first just picks it.
			if (entry == _selectedMusic)
			{
				audio.PlayMusic(entry, playType);
			}
			_selectedMusic = entry;
		}
	}
	ImGui::EndChild();
}

void Audio::DrawEmittersTab(audio::AudioManagerInterface& audio)
{
	// Emitters can disappear between frames. Resetting here, before the tables and buttons use the
	// selection, keeps a stale entity from reaching the play, pause and stop calls.
	if (!audio.EmitterExists(_selectedEmitter))
	{
		_selectedEmitter = registry::null;
	}
	// Shared by both tables, so a row picked in one is highlighted in the other. The labels may
	// repeat between them because each table sits in its own child window with a separate ID
	// scope.
	const auto emitterSelectable = [this](registry::Entity entity, uint32_t sourceId)
	{
		const std::string label = "##" + std::to_string(sourceId);
		if (ImGui::Selectable(label.c_str(), entity == _selectedEmitter, ImGuiSelectableFlags_SpanAllColumns))
		{
			_selectedEmitter = entity;
		}
		// The selectable spans the row from the first cell, which it shares.
		ImGui::SameLine();
	};

	ImGui::BeginChild("Audio Handler Settings", ImVec2(ImGui::GetContentRegionAvail().x * 0.5f, 0.0f), true);
	ImGui::TextUnformatted("Audio handler settings");
	ImGui::Separator();
	ImGui::TextUnformatted("Active Emitters");
	ImGui::Separator();
	ImGui::Columns(5, "PlayingEmitters", true);
	ColumnHeaders(std::array { "Emitter ID", "Sound Name", "Audio source ID", "3D?", "World Location" });
	EachEmitter(
	    [&](registry::Entity entity, const ecs::components::AudioEmitter& emitter)
	    {
		    emitterSelectable(entity, emitter.sourceId);
		    ImGui::Text("%u", emitter.sourceId);
		    ImGui::NextColumn();
		    ImGui::TextUnformatted(audio.GetSound(emitter.soundId).name.c_str());
		    ImGui::NextColumn();
		    // The same id as in the first column, read as signed: 4294967295 there appears as -1
		    // here.
		    ImGui::Text("%d", static_cast<int32_t>(emitter.sourceId));
		    ImGui::NextColumn();
		    ImGui::TextUnformatted(emitter.relative ? "Yes" : "No");
		    ImGui::NextColumn();
		    if (emitter.relative)
		    {
			    ImGui::Text("(%.1f,%.1f, %.1f)", static_cast<double>(emitter.position.x),
			                static_cast<double>(emitter.position.y), static_cast<double>(emitter.position.z));
		    }
		    else
		    {
			    ImGui::TextUnformatted("N/A");
		    }
		    ImGui::NextColumn();
	    });
	ImGui::Columns(1);
	ImGui::EndChild();

	ImGui::SameLine();
	ImGui::BeginChild("Audio Player Settings", ImVec2(0.0f, 0.0f), true);
	ImGui::TextUnformatted("Audio Player settings");
	ImGui::Separator();
	// The slider edits a local copy fetched anew each frame, and the manager is called back just
	// when the user moves it. The two sliders below work the same way.
	float globalVolume = audio.GetGlobalVolume();
	if (ImGui::SliderFloat("Global Volume", &globalVolume, 0.0f, 1.0f, "%.3f"))
	{
		audio.SetGlobalVolume(globalVolume);
	}
	float musicVolume = audio.GetMusicVolume();
	if (ImGui::SliderFloat("Music Volume", &musicVolume, 0.0f, 1.0f, "%.3f"))
	{
		audio.SetMusicVolume(musicVolume);
	}
	float sfxVolume = audio.GetSfxVolume();
	if (ImGui::SliderFloat("SFX Volume", &sfxVolume, 0.0f, 1.0f, "%.3f"))
	{
		audio.SetSfxVolume(sfxVolume);
	}
	ImGui::Separator();
	ImGui::TextUnformatted("Active Sounds");
	// Computed after the left table, so an emitter clicked there counts in this same frame.
	const bool selected = _selectedEmitter != registry::null;
	ImGui::SameLine();
	if (ImGui::Button("Play") && selected)
	{
		audio.PlayEmitter(_selectedEmitter);
	}
	ImGui::SameLine();
	if (ImGui::Button("Pause") && selected)
	{
		audio.PauseEmitter(_selectedEmitter);
	}
	ImGui::SameLine();
	if (ImGui::Button("Stop") && selected)
	{
		audio.StopEmitter(_selectedEmitter);
	}
	ImGui::Separator();
	ImGui::Columns(5, "PlayingSounds", true);
	ColumnHeaders(std::array { "Audio Source ID", "Current Audio Buffer ID", "Sound Name", "Status", "Progress" });
	EachEmitter(
	    [&](registry::Entity entity, const ecs::components::AudioEmitter& emitter)
	    {
		    const auto& sound = audio.GetSound(emitter.soundId);
		    emitterSelectable(entity, emitter.sourceId);
		    ImGui::Text("%u", emitter.sourceId);
		    ImGui::NextColumn();
		    ImGui::Text("%u", sound.bufferId);
		    ImGui::NextColumn();
		    ImGui::TextUnformatted(sound.name.c_str());
		    ImGui::NextColumn();
		    StatusText(audio.GetEmitterStatus(entity));
		    ImGui::NextColumn();
		    ImGui::ProgressBar(audio.GetEmitterProgress(entity), ImVec2(-1.0f, 0.0f));
		    ImGui::NextColumn();
	    });
	ImGui::Columns(1);
	ImGui::EndChild();
}

} // namespace velmorand::debug::gui
