#pragma once
// Kinds of object the object-information file describes, as feature-script commands
// name them by number. Each has a fixed 32-bit base so that any number a script
// gives is a valid value. The kinds that world components carry live with the
// components; the rest are needed only by the commands.

#include "ECS/Components/CreatureType.h"
#include "ECS/Components/ObjectInfo.h"

#include <cstdint>

namespace velmorand
{

enum class FieldTypeInfo : int32_t
{
};
enum class PotInfo : int32_t
{
};
enum class BigForestInfo : int32_t
{
};

} // namespace velmorand
