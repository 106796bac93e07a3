/*
 * Drives the debug audio window through simulated mouse clicks and checks both what it draws and
 * what it asks of the audio service. The fixture puts a registry and a recording service into the
 * Locator, then draws a first frame. Each click helper gets a frame callback so that it can redraw
 * the window while it moves the mouse. Service requests end up as strings in `calls`, while drawn
 * output is read back as logged text, table cells or vertex colours. The last test stands outside
 * the fixture and runs the window against the no-op service.
 */
#include "Audio/AudioManagerNoOp.h"
#include "Debug/Audio.h"
#include "ECS/Components/AudioEmitter.h"
#include "ECS/Registry.h"
#include "GuiInspect.h"
#include "GuiTestSupport.h"
#include "Locator.h"
#include "RecordingAudio.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velmorand;
using namespace velmorand::testing;

namespace
{

constexpr const char* k_Window = "Audio Player";

// The Locator owns the registry and the audio service; the raw pointers here are valid from SetUp
// until TearDown resets both slots.
class AudioWindowTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		registry = &Locator::ecsRegistry.emplace();
		audio = &Locator::audioManager.emplace<RecordingAudio>();
		window.Open();
		// Items are looked up in windows that ImGui already knows, so one frame is drawn before a
		// test starts clicking.
		Frame();
	}
	void TearDown() override
	{
		Locator::audioManager.reset();
		Locator::ecsRegistry.reset();
	}

	void Frame()
	{
		gui.Frame([&] { window.WindowDraw(); });
	}
	std::string Text() { return FrameText(gui, window); }
	bool ClickTab(const std::string& tab) { return ClickId(frame, k_Window, TabId(k_Window, "Tabs", tab)); }
	bool ClickInTab(const std::string& tab, const std::string& label)
	{
		return ClickId(frame, k_Window, TabItemId(k_Window, "Tabs", tab, label));
	}
	// `world` goes into `relative`. With true the window prints "Yes" and the position, with false
	// "No" and "N/A".
	registry::Entity Emitter(uint32_t sourceId, uint32_t soundId, glm::vec3 position, bool world)
	{
		const auto entity = registry->Create();
		auto& emitter = registry->Emplace<ecs::components::AudioEmitter>(entity);
		emitter.sourceId = sourceId;
		emitter.soundId = soundId;
		emitter.position = position;
		emitter.relative = world;
		return entity;
	}

	// Covers a pack with two sounds, an empty pack, a known length and a negative length, which
	// the window shows as "N/A".
	void FillSounds()
	{
		audio->groups = { { "Effects", { 5, 9 } }, { "Voices", {} } };
		audio->sounds[5].name = "Splash";
		audio->sounds[5].duration = 1.5f;
		audio->sounds[9].name = "Thud";
		audio->sounds[9].duration = -1.0f;
	}
	// The rows of a child window's table below its header row, cell by cell, as
	// drawn last frame (spaces draw nothing). The window is widened first so that
	// no cell's text runs into the next column.
	std::vector<std::vector<std::string>> TableRows(const std::string& child)
	{
		gui.Frame(
		    [&]
		    {
			    // Sizing by name does nothing for a window ImGui has not seen, so this relies on
			    // the frame drawn in SetUp. The further frame below lays the tables out at the new
			    // width before their cells are read.
			    ImGui::SetWindowSize(k_Window, { 1240.0f, 700.0f });
			    window.WindowDraw();
		    });
		Frame();
		const ImGuiWindow* table = FindChildWindow(k_Window, child);
		if (table == nullptr)
		{
			// The failure is non-fatal because ASSERT macros cannot be used in a function that
			// returns a value. The empty result then reaches the caller's comparison.
			ADD_FAILURE() << "no child " << child;
			return {};
		}
		auto rows = ColumnCells(*table);
		if (!rows.empty())
		{
			rows.erase(rows.begin());
		}
		return rows;
	}
	// Whether any vertex the child window drew has the colour.
	bool ChildDrewColour(const std::string& child, ImU32 colour)
	{
		// A missing child gives the same false as an absent colour, so the tests pair a false
		// expectation with a true one for the same child.
		const ImGuiWindow* window = FindChildWindow(k_Window, child);
		if (window == nullptr)
		{
			return false;
		}
		for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
		{
			// The match is on the whole packed value, alpha included, so blended shades of the
			// colour do not count.
			if (vertex.col == colour)
			{
				return true;
			}
		}
		return false;
	}

	// Declared before `window`, so it is constructed first and destroyed last.
	ImGuiTestContext gui;
	debug::gui::Audio window;
	FrameFunction frame = [this] { Frame(); };
	ecs::Registry* registry = nullptr;
	RecordingAudio* audio = nullptr;
};

} // namespace

constexpr ImU32 k_Red = IM_COL32(255, 0, 0, 255);
constexpr ImU32 k_Green = IM_COL32(0, 255, 0, 255);

// The first click on a row selects and a click on the selected row plays. The recorded string
// holds the sound id and the play type, which is 1 until the combo is changed.
TEST_F(AudioWindowTest, AClickSelectsASoundAndASecondPlaysItWithThePlayType)
{
	FillSounds();
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "SoundPacks", "Effects"));
	EXPECT_EQ(window.GetSelectedSoundPack(), "Effects");
	const std::string text = Text();
	EXPECT_NE(text.find("Effects Effects 2\nVoices Voices 0\n"), std::string::npos) << text;
	using Rows = std::vector<std::vector<std::string>>;
	EXPECT_EQ(TableRows("Sounds"), (Rows { { "5", "Splash", "1.500000" }, { "9", "Thud", "N/A" } }));
	EXPECT_TRUE(ChildDrewColour("Sounds", k_Green)); // the known length
	EXPECT_TRUE(ChildDrewColour("Sounds", k_Red));   // "N/A"

	// "Play" with nothing selected plays nothing.
	ASSERT_TRUE(ClickInTab("Sound", "Play"));
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "Sounds", "##9"));
	EXPECT_EQ(window.GetSelectedSound(), 9u);
	// Covers both the earlier "Play" without a selection and the selecting click just made.
	EXPECT_TRUE(audio->calls.empty());
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "Sounds", "##9"));
	EXPECT_EQ(audio->calls, std::vector<std::string> { "PlaySound(9, 1)" });

	// Choosing "Overlap" in the combo, then "Play".
	ASSERT_TRUE(ClickInTab("Sound", "PlayType"));
	// The combo's popup lists the three names one row each: "Overlap" is the third
	// item met going down its left side.
	ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
	// ImGui names combo popups by nesting depth, so an outermost combo always has this name.
	ASSERT_NE(popup, nullptr);
	Frame(); // a new popup fits its contents a frame after it opens
	const ImRect rows = popup->Rect();
	std::vector<std::pair<ImGuiID, float>> items;
	// Sweeps down in 3 pixel steps and notes an item when the hovered id differs from the last one
	// noted. A row hit by several steps is therefore stored once, with the y of its first hit.
	for (float y = rows.Min.y + 2.0f; y < rows.Max.y; y += 3.0f)
	{
		MoveMouse(frame, { rows.Min.x + 10.0f, y });
		const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
		if (hovered != 0 && (items.empty() || items.back().first != hovered))
		{
			items.emplace_back(hovered, y);
		}
	}
	// Must stop the test on a mismatch, since `items[2]` is read next.
	ASSERT_EQ(items.size(), 3u);
	Click(frame, { rows.Min.x + 10.0f, items[2].second });
	// Play types count from zero in popup order, so the third row gives 2.
	EXPECT_EQ(window.GetPlayType(), 2);
	ASSERT_TRUE(ClickInTab("Sound", "Play"));
	EXPECT_EQ(audio->calls, (std::vector<std::string> { "PlaySound(9, 1)", "PlaySound(9, 2)" }));

	// Another sound is selected by its first click, not played.
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "Sounds", "##5"));
	EXPECT_EQ(window.GetSelectedSound(), 5u);
	EXPECT_EQ(audio->calls.size(), 2u);
}

// "Play" without a selection is silent, as for sounds. The two equal entries at the end come from
// the second row click and from the button.
TEST_F(AudioWindowTest, MusicIsSelectedByAClickAndPlayedByASecondOrByPlay)
{
	audio->music = { "Theme", "Battle" };
	ASSERT_TRUE(ClickTab("Music"));
	ASSERT_TRUE(ClickInTab("Music", "Play"));
	EXPECT_TRUE(audio->calls.empty());
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "MusicPacks", "Battle"));
	EXPECT_EQ(window.GetSelectedMusic(), "Battle");
	EXPECT_TRUE(audio->calls.empty());
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "MusicPacks", "Battle"));
	ASSERT_TRUE(ClickInTab("Music", "Play"));
	EXPECT_EQ(audio->calls, (std::vector<std::string> { "PlayMusic(Battle, 1)", "PlayMusic(Battle, 1)" }));
}

TEST_F(AudioWindowTest, EmitterRowsShowTheirSoundStateAndPlace)
{
	FillSounds();
	Emitter(7, 5, { 1.0f, 2.0f, 3.0f }, true);
	Emitter(8, 77, { 4.0f, 5.0f, 6.0f }, false); // its sound is not in the cache
	ASSERT_TRUE(ClickTab("Emitters"));
	// Last stored first; the local emitter shows no place and an empty sound name.
	using Rows = std::vector<std::vector<std::string>>;
	// The cells are emitter id, sound name, source id, 3D flag and location; the first and third
	// both match `sourceId`.
	EXPECT_EQ(TableRows("Audio Handler Settings"),
	          (Rows { { "8", "", "8", "No", "N/A" }, { "7", "Splash", "7", "Yes", "(1.0,2.0,3.0)" } }));
	EXPECT_EQ(TableRows("Audio Player Settings"),
	          (Rows { { "8", "0", "", "Playing", "25%" }, { "7", "0", "Splash", "Playing", "25%" } }));
	EXPECT_TRUE(ChildDrewColour("Audio Player Settings", k_Green));
	EXPECT_FALSE(ChildDrewColour("Audio Player Settings", k_Red));

	// Playing was checked above as green and not red; these three states must give the reverse.
	// The status is set on the service, so both emitter rows change together.
	for (const auto status : { audio::AudioStatus::Initial, audio::AudioStatus::Paused, audio::AudioStatus::Stopped })
	{
		audio->status = status;
		const char* name = status == audio::AudioStatus::Initial  ? "Initial"
		                   : status == audio::AudioStatus::Paused ? "Paused"
		                                                          : "Stopped";
		EXPECT_EQ(TableRows("Audio Player Settings"),
		          (Rows { { "8", "0", "", name, "25%" }, { "7", "0", "Splash", name, "25%" } }));
		EXPECT_TRUE(ChildDrewColour("Audio Player Settings", k_Red)) << name;
		EXPECT_FALSE(ChildDrewColour("Audio Player Settings", k_Green)) << name;
	}
}

// Presses the three buttons without a selection, with one, and after the selected entity is gone.
// Only the middle round may reach the service.
TEST_F(AudioWindowTest, ADestroyedEmittersSelectionClearsAndTheButtonsThenDoNothing)
{
	const auto emitter = Emitter(7, 5, glm::vec3(0.0f), false);
	ASSERT_TRUE(ClickTab("Emitters"));
	for (const char* button : { "Play", "Pause", "Stop" })
	{
		ASSERT_TRUE(ClickChildItem(frame, k_Window, "Audio Player Settings", button));
	}
	EXPECT_TRUE(audio->calls.empty());

	// The row's id is built from the source id 7, while the selection holds the entity.
	ASSERT_TRUE(ClickChildItem(frame, k_Window, "Audio Handler Settings", "##7"));
	EXPECT_EQ(window.GetSelectedEmitter(), emitter);
	const std::string id = std::to_string(registry::ToIntegral(emitter));
	for (const char* button : { "Play", "Pause", "Stop" })
	{
		ASSERT_TRUE(ClickChildItem(frame, k_Window, "Audio Player Settings", button));
	}
	EXPECT_EQ(audio->calls, (std::vector<std::string> { "PlayEmitter(" + id + ")", "PauseEmitter(" + id + ")",
	                                                    "StopEmitter(" + id + ")" }));

	registry->Destroy(emitter);
	// The selection is dropped while drawing, so a frame must pass between the destruction and the
	// check.
	Frame();
	EXPECT_TRUE(registry::IsNull(window.GetSelectedEmitter()));
	// Removes the three calls of the middle round, so the final check sees new ones only.
	audio->calls.clear();
	for (const char* button : { "Play", "Pause", "Stop" })
	{
		ASSERT_TRUE(ClickChildItem(frame, k_Window, "Audio Player Settings", button));
	}
	EXPECT_TRUE(audio->calls.empty());
}

TEST_F(AudioWindowTest, AMovedSliderCallsOnlyItsSetter)
{
	ASSERT_TRUE(ClickTab("Emitters"));
	ImGuiWindow* settings = FindChildWindow(k_Window, "Audio Player Settings");
	ASSERT_NE(settings, nullptr);
	const auto slider = FindItem(frame, settings->Name, settings->GetID("Music Volume"));
	ASSERT_TRUE(slider.has_value());
	EXPECT_TRUE(audio->calls.empty()); // hovering changes nothing
	// Clicking beside the found point makes the slider take its value from the mouse position.
	// That value depends on the layout, so the checks fix the setter's name and rule out just
	// 0.500.
	Click(frame, { slider->x + 40.0f, slider->y });
	ASSERT_EQ(audio->calls.size(), 1u);
	EXPECT_EQ(audio->calls[0].rfind("SetMusicVolume(", 0), 0u) << audio->calls[0];
	EXPECT_NE(audio->calls[0], "SetMusicVolume(0.500)");
}

// Uses no fixture and emplaces no registry. A table header followed directly by its separator and
// the next caption shows that no rows were drawn.
TEST(AudioWindow, TheNoOpServiceGivesEmptyListsAndSlidersAtZero)
{
	Locator::audioManager.emplace<audio::AudioManagerNoOp>();
	ImGuiTestContext gui;
	debug::gui::Audio window;
	window.Open();
	const FrameFunction frame = [&] { gui.Frame([&] { window.WindowDraw(); }); };
	frame();
	std::string text = FrameText(gui, window);
	EXPECT_NE(text.find("File Description Sounds\n--------------------------------\n\nid Name / Play Length in (s)\n"
	                    "--------------------------------\n\nMusic"),
	          std::string::npos)
	    << text;

	ASSERT_TRUE(ClickId(frame, k_Window, TabId(k_Window, "Tabs", "Music")));
	text = FrameText(gui, window);
	EXPECT_NE(text.find("Name\n--------------------------------\n\nEmitters"), std::string::npos) << text;

	ASSERT_TRUE(ClickId(frame, k_Window, TabId(k_Window, "Tabs", "Emitters")));
	text = FrameText(gui, window);
	EXPECT_NE(text.find("{ 0.000 } Global Volume\n{ 0.000 } Music Volume\n{ 0.000 } SFX Volume"), std::string::npos)
	    << text;
	EXPECT_NE(text.find("Emitter ID Sound Name Audio source ID 3D? World Location\n"
	                    "--------------------------------\n\nAudio Player settings"),
	          std::string::npos)
	    << text;
	// The Locator outlives the test, so the slot is emptied for whichever test runs next.
	Locator::audioManager.reset();
}
