#pragma once
// Text that JSON can carry, in a glTF document's extras: UTF-8 without NUL as it
// is; anything else travels as base64.

#include "Gltf.h"

#include <optional>
#include <string>

namespace velmorand::y3dinspect
{

// Puts the text into the extras as "<key>", base64-encoded (with "<key>Encoding":
// "base64") when it is binary or not UTF-8.
void AddExtrasText(tinygltf::Value::Object& extras, const std::string& key, const std::string& bytes);

// The reverse of AddExtrasText: empty when absent, nothing when malformed.
std::optional<std::string> ExtrasText(const tinygltf::Value& extras, const std::string& key);

} // namespace velmorand::y3dinspect
