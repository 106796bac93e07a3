#pragma once

#include <cstdint>

namespace velmorand::cvvm
{

// Holds a counter raised for a scope and lowers it on every way out.
class DepthGuard
{
public:
	explicit DepthGuard(uint32_t& depth) : _depth(depth) { ++_depth; }
	DepthGuard(const DepthGuard&) = delete;
	DepthGuard& operator=(const DepthGuard&) = delete;
	~DepthGuard() { --_depth; }

private:
	uint32_t& _depth;
};

} // namespace velmorand::cvvm
