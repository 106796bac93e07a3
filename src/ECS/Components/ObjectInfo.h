#pragma once
// The kinds of world object that index the object-information tables (tree,
// feature, mobile object and mobile static records). They arrive as numbers from
// level scripts, so each is a fixed 32-bit type whose every value is allowed.

#include <cstdint>

namespace velmorand
{

enum class TreeInfo : int32_t
{
};

enum class FeatureInfo : int32_t
{
};

enum class MobileObjectInfo : int32_t
{
};

enum class MobileStaticInfo : int32_t
{
};

} // namespace velmorand
