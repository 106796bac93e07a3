#pragma once
// The shared run-time settings, held in Locator::engineConfig. Read and written in
// place by the frame loop, the event handler and the debug GUI's menus.

#include "Windowing/WindowingInterface.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <velmorand/rhi/RendererType.h>

namespace velmorand
{

struct EngineConfig
{
	bool wireframe = false;
	bool showVillagerNames = false;
	bool debugVillagerNames = false;
	bool showVillagerStates = false;
	bool showGameDetailOverlay = false;
	bool drawSky = true;
	bool drawWater = true;
	bool drawIsland = true;
	bool drawEntities = true;
	bool drawSprites = true;
	bool drawTestModel = true;
	bool drawDebugCross = true;
	bool drawBoundingBoxes = false;
	bool drawFootpaths = false;
	bool drawStreams = false;
	bool vsync = false;
	bool running = false; // the frame loop's continue flag, written by the SDL event handler

	float timeOfDay = 12.0f; // hours
	float skyAlignment = 0.0f;
	float bumpMapStrength = 1.0f;
	float smallBumpMapStrength = 1.0f;
	float cameraXFov = 70.0f; // degrees
	float cameraNearClip = 1.0f;
	float cameraFarClip = 65536.0f;
	float guiScale = 1.0f;

	rhi::RendererType rendererType = rhi::RendererType::Noop;
	glm::u16vec2 windowResolution { 256, 256 };
	windowing::DisplayMode displayMode = windowing::DisplayMode::Windowed;
	uint32_t numFramesToSimulate = 0; // 0: run until quit
};

} // namespace velmorand
