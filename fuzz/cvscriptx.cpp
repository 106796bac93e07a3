// Runs arbitrary text as a feature script, first against a few typed recording rows
// (one per kind of argument, and one that throws), then against the game's own
// table. Every error must be a standard exception; a handler must only ever see
// arguments of its row's kinds, and positions must carry the island's height.

#include "CVScriptX/FeatureScriptCommands.h"
#include "CVScriptX/Script.h"
#include "CVScriptX/ScriptingBindingUtils.h"
#include "Locator.h"
#include "RecordingIsland.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace
{

using namespace velmorand::cvscriptx;
using velmorand::testing::RecordingIsland;

size_t g_calls = 0;

void Check(bool condition)
{
	if (!condition)
	{
		__builtin_trap();
	}
}

void CheckPosition(const glm::vec3& p)
{
	Check(std::isfinite(p.x) && std::isfinite(p.z));
	Check(p.y == RecordingIsland::HeightFor({ p.x, p.z }));
}

void Numbers(int32_t a, velmorand::TreeInfo b)
{
	g_calls += static_cast<size_t>(a) + static_cast<size_t>(b);
}
void Floats(float a, float b)
{
	Check(std::isfinite(a) && std::isfinite(b));
	++g_calls;
}
void Text(const std::string& s)
{
	g_calls += s.size();
}
void Positions(const glm::vec3& a, const glm::vec3& b)
{
	CheckPosition(a);
	CheckPosition(b);
	++g_calls;
}
void Mixed(int32_t a, const glm::vec3& p, const std::string& s, float f, velmorand::CreatureType t)
{
	CheckPosition(p);
	Check(std::isfinite(f));
	g_calls += static_cast<size_t>(a) + s.size() + static_cast<size_t>(t);
}
void Throws()
{
	throw std::runtime_error("handler failed");
}

constexpr std::array<ScriptCommandSignature, 7> k_Rows {
	MakeSignature<&NoOperation<>>("A"), MakeSignature<&Numbers>("N"),   MakeSignature<&Floats>("F"),
	MakeSignature<&Text>("S"),          MakeSignature<&Positions>("V"), MakeSignature<&Mixed>("M"),
	MakeSignature<&Throws>("T"),
};

void Run(Script script, const std::string& text)
{
	try
	{
		script.Load(text);
	}
	catch (const std::exception&)
	{
		// Bad scripts fail with a message; that is the expected outcome here.
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static auto& island = velmorand::Locator::landIsland.emplace<RecordingIsland>();
	island.queries.clear();

	const std::string text(reinterpret_cast<const char*>(data), size);
	Run(Script(k_Rows), text);
	Run(Script(), text);
	return 0;
}
