#pragma once
// Test hooks: a recorder that sees every call of the layer on either back end,
// as the call's name and its arguments in text, and the device the Noop back end
// pretends to be.

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmorand::rhi
{

using RecordFn = std::function<void(std::string_view call, std::string_view args)>;

// An empty function removes the recorder.
void setRecorder(RecordFn recorder);

// Capabilities and texture-layer limit that Noop reports from the next init on.
void overrideNoopCaps(uint64_t supported, uint32_t maxTextureLayers);
void clearNoopCapsOverride();

} // namespace velmorand::rhi
