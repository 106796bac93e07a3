// Uniforms by name: one handle a name, shared by reference count, grown to the
// largest element count asked for.

#include "Context.h"

#include <algorithm>
#include <cstdio>

namespace velmorand::rhi
{
using namespace detail;

UniformHandle createUniform(const char* name, UniformType type, uint16_t num)
{
	if (!Ready("createUniform"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	num = std::max<uint16_t>(num, 1);
	uint16_t idx;
	if (auto it = ctx.uniformByName.find(name); it != ctx.uniformByName.end())
	{
		idx = it->second;
		UniformRec& rec = ctx.uniforms[idx];
		++rec.refs;
		// The count only grows, and only for the same type: asking for 4, then 8, then 2 leaves it
		// at 8. The handle stays the same, so earlier holders see the larger count too.
		if (num > rec.num && rec.type == type)
		{
			rec.num = num;
			ctx.renderer->createUniform({ idx }, type, num);
		}
	}
	else
	{
		idx = ctx.uniforms.alloc();
		// With no slot left the name is not entered in the map, so a later call tries again, and
		// the invalid idx is returned.
		if (idx != kInvalidHandle)
		{
			UniformRec& rec = ctx.uniforms[idx];
			rec.name = name;
			rec.type = type;
			rec.num = num;
			rec.refs = 1;
			ctx.uniformByName[name] = idx;
			ctx.renderer->createUniform({ idx }, type, num);
		}
	}
	RHI_RECORD("createUniform", "name={} type={} num={} handle={}", name, static_cast<int>(type), num, HandleText(idx));
	return { idx };
}

void getUniformInfo(UniformHandle handle, UniformInfo& info)
{
	// Cleared first, so a dead handle yields a default info, not the caller's old values.
	info = UniformInfo {};
	if (!s_ctx || !s_ctx->uniforms.isAlive(handle.idx))
	{
		return;
	}
	const UniformRec& rec = s_ctx->uniforms[handle.idx];
	// Cuts a name that is too long and still ends it with a zero.
	std::snprintf(info.name, sizeof(info.name), "%s", rec.name.c_str());
	info.type = rec.type;
	info.num = rec.num;
}

void destroy(UniformHandle handle)
{
	RHI_RECORD("destroyUniform", "handle={}", HandleText(handle.idx));
	if (s_ctx)
	{
		ReleaseUniform(handle);
	}
}

} // namespace velmorand::rhi
