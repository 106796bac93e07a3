// The context and its handle bookkeeping: the reference counts of shared objects,
// the destructions deferred to the end of the frame, and the recorder hooks.

#include "Context.h"

#include <memory>
#include <optional>
#include <utility>

namespace velmorand::rhi
{
using namespace detail;

namespace detail
{

RecordFn s_recorder;
std::optional<std::pair<uint64_t, uint32_t>> s_noopCaps;
// The Acquire, Release and Flush helpers below dereference this unchecked, so callers must make
// sure a context exists.
std::unique_ptr<Context> s_ctx;

// Chosen by the texture's flags, so they must stay the same while it lives, or its bytes would be
// subtracted from the other total.
int64_t& BytesOfItsKind(Context& ctx, const TextureRec& texture)
{
	return (texture.flags & kTextureRt) != 0 ? ctx.renderTargetBytes : ctx.textureBytes;
}

// Sharing is decided by the layout's hash: three acquires of equal layouts give one index with
// refs at 3. Returns kInvalidHandle, with nothing registered, when the pool is full.
uint16_t AcquireLayout(const VertexLayout& layout)
{
	Context& ctx = *s_ctx;
	if (auto it = ctx.layoutByHash.find(layout.getHash()); it != ctx.layoutByHash.end())
	{
		++ctx.layouts[it->second].refs;
		return it->second;
	}
	const uint16_t idx = ctx.layouts.alloc();
	if (idx == kInvalidHandle)
	{
		return idx;
	}
	ctx.layouts[idx].layout = layout;
	ctx.layouts[idx].refs = 1;
	ctx.layoutByHash[layout.getHash()] = idx;
	ctx.renderer->createVertexLayout({ idx }, layout);
	return idx;
}

void ReleaseLayout(uint16_t idx)
{
	Context& ctx = *s_ctx;
	// Also covers kInvalidHandle, which a buffer's record holds if its layout could not be
	// allocated.
	if (!ctx.layouts.isAlive(idx))
	{
		return;
	}
	if (--ctx.layouts[idx].refs == 0)
	{
		// Forgotten at once, not at the flush, so that acquiring the same layout later in the
		// frame makes a new slot instead of reviving a dying one.
		ctx.layoutByHash.erase(ctx.layouts[idx].layout.getHash());
		ctx.layouts.markDying(idx);
		ctx.pendingDestroy.emplace_back(Kind::VertexLayout, idx);
	}
}

void ReleaseUniform(UniformHandle handle)
{
	Context& ctx = *s_ctx;
	if (!ctx.uniforms.isAlive(handle.idx))
	{
		return;
	}
	if (--ctx.uniforms[handle.idx].refs == 0)
	{
		// Erased before the slot is released, as release resets the record and with it the name
		// used as key.
		ctx.uniformByName.erase(ctx.uniforms[handle.idx].name);
		ctx.uniforms.markDying(handle.idx);
		ctx.pendingDestroy.emplace_back(Kind::Uniform, handle.idx);
	}
}

void ReleaseShader(ShaderHandle handle)
{
	Context& ctx = *s_ctx;
	if (!ctx.shaders.isAlive(handle.idx))
	{
		return;
	}
	if (--ctx.shaders[handle.idx].refs == 0)
	{
		ctx.shaders.markDying(handle.idx);
		ctx.pendingDestroy.emplace_back(Kind::Shader, handle.idx);
	}
}

// A program shows the order: its entry appends its shaders when their last references go, and
// their entries append uniforms in turn, all handled in the same pass.
void FlushDestroys()
{
	Context& ctx = *s_ctx;
	// Destroying one object can queue others (a program its shaders, a shader its
	// uniforms), so the queue is walked by index.
	for (size_t i = 0; i < ctx.pendingDestroy.size(); ++i)
	{
		// Copied out, because the releases below may append to the queue while this entry is in
		// use.
		const auto [kind, idx] = ctx.pendingDestroy[i];
		switch (kind)
		{
		case Kind::VertexBuffer:
			ctx.renderer->destroyVertexBuffer({ idx });
			// The layout index has to be read before release resets the record.
			ReleaseLayout(ctx.vertexBuffers[idx].layout);
			ctx.vertexBuffers.release(idx);
			break;
		case Kind::IndexBuffer:
			ctx.renderer->destroyIndexBuffer({ idx });
			ctx.indexBuffers.release(idx);
			break;
		case Kind::DynamicVertexBuffer:
			ctx.renderer->destroyDynamicVertexBuffer({ idx });
			ReleaseLayout(ctx.dynamicVertexBuffers[idx].layout);
			ctx.dynamicVertexBuffers.release(idx);
			break;
		case Kind::Shader:
			ctx.renderer->destroyShader({ idx });
			for (UniformHandle uniform : ctx.shaders[idx].uniforms)
			{
				ReleaseUniform(uniform);
			}
			ctx.shaders.release(idx);
			break;
		case Kind::Program:
		{
			ctx.renderer->destroyProgram({ idx });
			// A copy, since the slot is released before the two shader handles are used.
			const ProgramRec rec = ctx.programs[idx];
			ctx.programs.release(idx);
			ReleaseShader(rec.vsh);
			ReleaseShader(rec.fsh);
			break;
		}
		case Kind::Texture:
			ctx.renderer->destroyTexture({ idx });
			// Subtracted while the record still holds its flags and storageSize; after release
			// both are back at their defaults.
			BytesOfItsKind(ctx, ctx.textures[idx]) -= ctx.textures[idx].info.storageSize;
			ctx.textures.release(idx);
			break;
		case Kind::FrameBuffer:
			ctx.renderer->destroyFrameBuffer({ idx });
			ctx.frameBuffers.release(idx);
			break;
		case Kind::Uniform:
			ctx.renderer->destroyUniform({ idx });
			ctx.uniforms.release(idx);
			break;
		case Kind::VertexLayout:
			ctx.renderer->destroyVertexLayout({ idx });
			ctx.layouts.release(idx);
			break;
		}
	}
	// clear keeps the capacity, which Pool::alloc reserved so that later destroys need no
	// allocation.
	ctx.pendingDestroy.clear();
}

} // namespace detail

void setRecorder(RecordFn recorder)
{
	s_recorder = std::move(recorder);
}

// Kept outside the context, so it can be set before one exists and stays until cleared.
void overrideNoopCaps(uint64_t supported, uint32_t maxTextureLayers)
{
	s_noopCaps = std::make_pair(supported, maxTextureLayers);
}

void clearNoopCapsOverride()
{
	s_noopCaps.reset();
}

} // namespace velmorand::rhi
