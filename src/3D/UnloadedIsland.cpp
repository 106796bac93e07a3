/*
 * Answers the landscape calls by throwing the same exception, through one shared helper, so that
 * use before a load fails at the call itself. No member reads or changes any state, and arguments
 * are ignored, which is why they have no names.
 */
#include "3D/UnloadedIsland.h"

#include <stdexcept>

namespace velmorand
{
namespace
{
// The noreturn mark tells the compiler that control does not come back, so the members below need
// no return statement, even those returning a reference for which no object exists. It must
// therefore throw on every path.
[[noreturn]] void NotLoaded()
{
	throw std::runtime_error("Cannot get landscape before any are loaded");
}
} // namespace

float UnloadedIsland::GetHeightAt(glm::vec2) const
{
	NotLoaded();
}
glm::vec3 UnloadedIsland::GetNormalAt(glm::vec2) const
{
	NotLoaded();
}
const lnd::LNDCell& UnloadedIsland::GetCell(const std::pair<uint16_t, uint16_t>&) const
{
	NotLoaded();
}
void UnloadedIsland::DumpTextures() const
{
	NotLoaded();
}
void UnloadedIsland::DumpMaps() const
{
	NotLoaded();
}
std::vector<LandBlock>& UnloadedIsland::GetBlocks()
{
	NotLoaded();
}
const std::vector<LandBlock>& UnloadedIsland::GetBlocks() const
{
	NotLoaded();
}
const std::vector<lnd::LNDCountry>& UnloadedIsland::GetCountries() const
{
	NotLoaded();
}
const graphics::Texture2D& UnloadedIsland::GetAlbedoArray() const
{
	NotLoaded();
}
const graphics::Texture2D& UnloadedIsland::GetBump() const
{
	NotLoaded();
}
const graphics::Texture2D& UnloadedIsland::GetHeightMap() const
{
	NotLoaded();
}
graphics::FrameBuffer& UnloadedIsland::GetFootprintFramebuffer() const
{
	NotLoaded();
}
std::array<uint16_t, 4> UnloadedIsland::GetIndexExtent() const
{
	NotLoaded();
}
glm::mat4 UnloadedIsland::GetOrthoView() const
{
	NotLoaded();
}
glm::mat4 UnloadedIsland::GetOrthoProj() const
{
	NotLoaded();
}
glm::vec4 UnloadedIsland::GetExtent() const
{
	NotLoaded();
}
uint8_t UnloadedIsland::GetNoise(uint8_t, uint8_t) const
{
	NotLoaded();
}

} // namespace velmorand
