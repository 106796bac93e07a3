// The OpenGL back end's frame: the recorded draws sorted by view and depth and
// executed view by view, then the statistics overlay, screenshots and the swap.

#include "RendererGL.h"

#include <algorithm>
#include <chrono>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <numeric>
#include <vector>

namespace velmorand::rhi::detail::gl
{

namespace
{

// Leftover elements make no primitive: 7 elements are 2 triangles as a list and 5 as a strip. The
// strip cases test the count first because the unsigned subtraction would wrap for short draws.
uint32_t PrimitiveCount(GLenum mode, uint32_t count)
{
	switch (mode)
	{
	case GL_TRIANGLES:
		return count / 3;
	case GL_TRIANGLE_STRIP:
		return count >= 3 ? count - 2 : 0;
	case GL_LINES:
		return count / 2;
	case GL_LINE_STRIP:
		return count >= 2 ? count - 1 : 0;
	default:
		return count;
	}
}

// How a topology's elements make primitives: `per` elements each, a piece of a draw
// starting every `per` elements and reading `overlap` more; a triangle strip's
// pieces start at an even triangle so that each keeps its winding.
struct PrimitiveShape
{
	uint32_t per;
	uint32_t overlap;
	// A cut between two pieces falls on a multiple of this many primitives.
	uint32_t step;
};

PrimitiveShape ShapeOf(GLenum mode)
{
	switch (mode)
	{
	case GL_TRIANGLES:
		return { 3, 0, 1 };
	case GL_TRIANGLE_STRIP:
		return { 1, 2, 2 };
	case GL_LINES:
		return { 2, 0, 1 };
	case GL_LINE_STRIP:
		return { 1, 1, 1 };
	default:
		return { 1, 0, 1 };
	}
}

// The driver's tiles a view's rectangle touches.
uint32_t TilesCovered(const Rect& rect)
{
	// Last tile edge rounded up, minus first tile rounded down, so a partly touched tile counts
	// whole. If tiles were 32 pixels, 2 pixels from 31 would give 64 / 32 - 31 / 32 = 2 tiles. An
	// empty span is tested apart, as the rounding could still give it one.
	const auto span = [](uint32_t from, uint32_t size)
	{ return size == 0 ? 0u : (from + size + kBinnedTileSize - 1) / kBinnedTileSize - from / kBinnedTileSize; };
	return span(rect.x, rect.width) * span(rect.y, rect.height);
}

} // namespace

// Closes the current piece and puts it into a ring of fenced pieces, whose oldest is at
// _binnedFirst. _binnedHeld stays the sum of the bytes in the ring. A full ring cannot leave the
// loop without dropping its oldest piece, so the next call has a free place to write to.
void RendererGL::GiveBackBinned()
{
	// The fence ends the driver's bins so far and starts their rasterising. Pieces
	// rasterised already are let go; while those still held would pass the bound, the
	// oldest is waited for. A fence seen signalled is retired, not deleted: the driver
	// may still be finishing with it.
	BinnedPiece& piece = _binnedPieces[(_binnedFirst + _binnedCount) % _binnedPieces.size()];
	piece.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
	piece.bytes = _binned;
	_binnedHeld += _binned;
	++_binnedCount;
	_binned = 0;
	while (_binnedCount != 0)
	{
		BinnedPiece& oldest = _binnedPieces[_binnedFirst];
		const bool full = _binnedCount == _binnedPieces.size();
		// Room for one more whole piece is reserved ahead, so the piece about to be filled stays
		// within the bound too.
		const bool mustWait = !_binnedLost && (_binnedHeld + kBinnedPiece > kBinnedBound || full);
		// A zero timeout only polls. The flush bit makes sure the fence reaches the GPU, without
		// which it might never signal.
		GLenum status = glClientWaitSync(oldest.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
		if (mustWait && status == GL_TIMEOUT_EXPIRED)
		{
			const auto until = std::chrono::steady_clock::now() + kDriverWaitLimit;
			while (status == GL_TIMEOUT_EXPIRED && std::chrono::steady_clock::now() < until)
			{
				status = glClientWaitSync(oldest.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kBinnedWaitNs);
			}
			// Once a wait has run out, later pieces are polled but not waited for, so a stuck
			// driver costs the time limit once and not for each piece.
			_binnedLost = status == GL_TIMEOUT_EXPIRED;
		}
		// A lost piece is let go only for the room its place is needed for.
		if (status == GL_TIMEOUT_EXPIRED && !full)
		{
			break;
		}
		_retiredGL->Retire(oldest.fence);
		_binnedHeld -= oldest.bytes;
		oldest = {};
		_binnedFirst = (_binnedFirst + 1) % _binnedPieces.size();
		--_binnedCount;
	}
}

// Issues one draw as one or more GL calls, so that the estimated bytes the driver bins stay near
// kBinnedPiece before a fence. The estimate in _binned carries over from draw to draw, so small
// draws share a piece. The program, state, uniforms and textures must be set already; only the
// index buffer and attributes are bound here.
void RendererGL::DrawInPieces(const ProgramGL& program, const RenderDraw& draw, GLenum mode, uint32_t count,
                              uint32_t tiles)
{
	const bool indexed = draw.index.kind != BufferKind::None;
	const bool instanced = draw.instance.kind != BufferKind::None;
	const uint32_t instances = instanced ? draw.instance.num : 1;
	const uint32_t indexSize = draw.index.index32 ? 4 : 2;
	const GLenum indexType = draw.index.index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
	if (indexed)
	{
		GLuint indexBuffer = _transientIb;
		if (draw.index.kind == BufferKind::Static)
		{
			indexBuffer = draw.index.handle < _indexBuffers.size() ? _indexBuffers[draw.index.handle].id : 0;
		}
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
	}
	// One piece: instances [instance, instance + num) of elements [first, first + elements).
	const auto drawPiece = [&](uint32_t instance, uint32_t num, uint32_t first, uint32_t elements)
	{
		// The GL calls used below take no first instance, so the attributes are bound again for
		// each piece, starting at its instance.
		BindAttributes(program, draw, instance);
		if (indexed)
		{
			// The offset is in bytes: first index 100 plus element 30 with 16-bit indices is 260.
			const auto* offset =
			    reinterpret_cast<const void*>((uintptr_t { draw.index.firstIndex } + first) * indexSize);
			if (instanced)
			{
				glDrawElementsInstanced(mode, static_cast<GLsizei>(elements), indexType, offset,
				                        static_cast<GLsizei>(num));
			}
			else
			{
				glDrawElements(mode, static_cast<GLsizei>(elements), indexType, offset);
			}
		}
		else if (instanced)
		{
			glDrawArraysInstanced(mode, static_cast<GLint>(first), static_cast<GLsizei>(elements),
			                      static_cast<GLsizei>(num));
		}
		else
		{
			glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(elements));
		}
	};

	const PrimitiveShape shape = ShapeOf(mode);
	const uint32_t primitives = PrimitiveCount(mode, count);
	if (primitives == 0)
	{
		// Too few elements for a primitive: the draw is still issued, but nothing is charged for
		// it.
		drawPiece(0, instances, 0, count);
		return;
	}
	// Each primitive is charged as if it covered the whole target: the driver bins its
	// setup once and a command in every tile it touches.
	const uint64_t perPrimitive = kBinnedPrimitive + kBinnedTile * uint64_t { tiles };
	// What still fits before the driver must give its bins back; a piece always takes
	// at least a strip's step, which the bound holds many times over.
	const auto room = [&]
	{
		// The comparison keeps the unsigned subtraction from wrapping when the piece is already
		// full or over.
		uint64_t fit = _binned < kBinnedPiece ? (kBinnedPiece - _binned) / perPrimitive : 0;
		if (fit < shape.step)
		{
			GiveBackBinned();
			fit = std::max<uint64_t>(kBinnedPiece / perPrimitive, shape.step);
		}
		return fit;
	};
	for (uint32_t instance = 0; instance < instances;)
	{
		const uint64_t fit = room();
		// Whole instances are batched while they fit. With room for 100 primitives, 12 per
		// instance and 20 instances, 8 go in one call and charge 96; the next instance finds room
		// for 4 and is cut into runs.
		if (fit >= primitives)
		{
			const auto num = static_cast<uint32_t>(std::min<uint64_t>(instances - instance, fit / primitives));
			drawPiece(instance, num, 0, count);
			_binned += uint64_t { num } * primitives * perPrimitive;
			instance += num;
			continue;
		}
		// One instance is more than fits: its primitives in runs.
		for (uint32_t primitive = 0; primitive < primitives;)
		{
			uint64_t take = std::min<uint64_t>(primitives - primitive, room());
			if (primitive + take < primitives)
			{
				// Rounded down only if primitives remain after this run. In that case the run is
				// all of the room, which is at least one step, so it cannot become zero and the
				// loop moves on.
				take -= take % shape.step;
			}
			const auto run = static_cast<uint32_t>(take);
			// Neighbouring strip pieces share elements: 6 triangles from triangle 4 read 8
			// elements from element 4.
			drawPiece(instance, 1, primitive * shape.per, run * shape.per + shape.overlap);
			_binned += run * perPrimitive;
			primitive += run;
		}
		++instance;
	}
}

// Runs a whole frame: transient data is uploaded, draws are sorted, each view is bound, cleared
// and drawn, and then come the overlay, the last fence, screenshots and the swap. Timings
// collected at the end belong to an earlier frame whose queries have arrived.
void RendererGL::submit(const Frame& frame, CallbackI& callback, Stats& stats, std::vector<ViewStats>& views)
{
	const bool profile = (frame.debug & kDebugProfiler) != 0;
	_gpuTimer->BeginFrame(profile);
	stats.numDraw = 0;
	std::fill(std::begin(stats.numPrims), std::end(stats.numPrims), 0u);
	_backBufferUsed = false;

	if (frame.transientVbUsed != 0)
	{
		glBindBuffer(GL_ARRAY_BUFFER, _transientVb);
		// Null data asks for new storage, so the upload need not wait for earlier frames still
		// reading the old one. The full size is allocated, but only the used bytes are copied.
		glBufferData(GL_ARRAY_BUFFER, _transientVbSize, nullptr, GL_STREAM_DRAW);
		glBufferSubData(GL_ARRAY_BUFFER, 0, frame.transientVbUsed, frame.transientVb.data());
		_boundArrayBuffer = _transientVb;
	}
	if (frame.transientIbUsed != 0)
	{
		// Index data goes through the array buffer target because the element buffer binding is
		// part of the vertex array object and would be changed by binding there.
		glBindBuffer(GL_ARRAY_BUFFER, _transientIb);
		glBufferData(GL_ARRAY_BUFFER, _transientIbSize, nullptr, GL_STREAM_DRAW);
		glBufferSubData(GL_ARRAY_BUFFER, 0, frame.transientIbUsed, frame.transientIb.data());
		_boundArrayBuffer = _transientIb;
	}
	_attribKey = {};

	std::vector<uint32_t> order(frame.draws.size());
	std::iota(order.begin(), order.end(), 0u);
	// Only indices are sorted. The stable sort keeps submission order for equal depths and for the
	// modes that compare as equal. Draws of view 1 depth 5, view 0 depth 2 and view 1 depth 3 come
	// out as 1, 2, 0 in ascending mode.
	std::stable_sort(order.begin(), order.end(),
	                 [&](uint32_t a, uint32_t b)
	                 {
		                 const RenderDraw& da = frame.draws[a];
		                 const RenderDraw& db = frame.draws[b];
		                 if (da.view != db.view)
		                 {
			                 return da.view < db.view;
		                 }
		                 switch (frame.views[da.view].mode)
		                 {
		                 case ViewMode::Default:
		                 case ViewMode::DepthAscending:
			                 return da.depth < db.depth;
		                 case ViewMode::DepthDescending:
			                 return da.depth > db.depth;
		                 default:
			                 return false;
		                 }
	                 });

	glPolygonMode(GL_FRONT_AND_BACK, (frame.debug & kDebugWireframe) != 0 ? GL_LINE : GL_FILL);
	ApplyState(kStateDefault, 0, true);

	size_t i = 0;
	// Each pass handles one view, and the inner loop moves i past its draws. A view without draws
	// is not visited, so it is not cleared either.
	while (i < order.size())
	{
		const ViewId viewId = frame.draws[order[i]].view;
		const ViewState& view = frame.views[viewId];
		_gpuTimer->BeginView(viewId);
		// A new target ends the driver's bins for the last one: so does the piece.
		if (i != 0 && view.frameBuffer.idx != frame.views[frame.draws[order[i - 1]].view].frameBuffer.idx &&
		    _binned != 0)
		{
			GiveBackBinned();
		}
		uint16_t targetWidth = 0;
		uint16_t targetHeight = 0;
		BindTarget(view.frameBuffer, targetWidth, targetHeight);
		const Rect rect = view.rect.isZero() ? Rect { 0, 0, targetWidth, targetHeight } : view.rect;
		// Rectangles count y from the top, GL from the bottom: in a target 600 high, y 10 with
		// height 100 becomes 490.
		const GLint glY = static_cast<GLint>(targetHeight) - rect.y - rect.height;
		glViewport(rect.x, glY, rect.width, rect.height);

		if (view.clearFlags != kClearNone)
		{
			// A clear ignores the viewport but obeys the scissor, which confines it to the view's
			// rectangle.
			glEnable(GL_SCISSOR_TEST);
			glScissor(rect.x, glY, rect.width, rect.height);
			GLbitfield mask = 0;
			if (view.clearFlags & kClearColor)
			{
				const uint32_t rgba = view.clearRgba;
				// Clears also obey the write masks, so each buffer's mask is opened before it is
				// cleared.
				glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
				// Red is in the top byte and alpha in the lowest: 0xff8000ff is red 1, green about
				// 0.5, blue 0 and alpha 1.
				glClearColor(static_cast<float>((rgba >> 24) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
				             static_cast<float>((rgba >> 8) & 0xff) / 255.0f, static_cast<float>(rgba & 0xff) / 255.0f);
				mask |= GL_COLOR_BUFFER_BIT;
			}
			if (view.clearFlags & kClearDepth)
			{
				glDepthMask(GL_TRUE);
				glClearDepth(view.clearDepth);
				mask |= GL_DEPTH_BUFFER_BIT;
			}
			if (view.clearFlags & kClearStencil)
			{
				glStencilMask(0xff);
				glClearStencil(view.clearStencil);
				mask |= GL_STENCIL_BUFFER_BIT;
			}
			glClear(mask);
			// The masks were changed behind the tracked state, so that state is applied again by
			// force.
			ApplyState(_state, _rgba, true);
		}

		const glm::mat4 viewProj = view.proj * view.view;
		const glm::mat4 invView = glm::inverse(view.view);
		const glm::mat4 invProj = glm::inverse(view.proj);
		const glm::mat4 invViewProj = glm::inverse(viewProj);
		const glm::vec4 viewRect(rect.x, rect.y, rect.width, rect.height);
		const uint32_t tiles = TilesCovered(rect);
		// An empty rectangle counts as one pixel, which avoids a division by zero.
		const glm::vec4 viewTexel(1.0f / std::max<float>(rect.width, 1), 1.0f / std::max<float>(rect.height, 1), 0, 0);

		for (; i < order.size() && frame.draws[order[i]].view == viewId; ++i)
		{
			const RenderDraw& draw = frame.draws[order[i]];
			// Uniform values persist from draw to draw whatever the program.
			ApplyUniformWrites(frame, draw.uniformBegin, draw.uniformEnd);
			// Skipped only after its uniform writes, which later draws may rely on. A touchOnly
			// draw thus still gets its view bound and cleared.
			if (draw.touchOnly || draw.program.idx >= _programs.size() || _programs[draw.program.idx].id == 0)
			{
				continue;
			}
			ProgramGL& program = _programs[draw.program.idx];

			const StreamRef& stream0 = draw.streams[0];
			// The shortest stream limits the draw. Without a stream 0 the count stays 0, so a draw
			// that is not indexed is skipped below.
			uint32_t numVertices = stream0.kind != BufferKind::None ? stream0.numVertices : 0;
			for (const StreamRef& stream : draw.streams)
			{
				if (stream.kind != BufferKind::None)
				{
					numVertices = std::min(numVertices, stream.numVertices);
				}
			}
			const bool indexed = draw.index.kind != BufferKind::None;
			const uint32_t count = indexed ? draw.index.numIndices : numVertices;
			const bool instanced = draw.instance.kind != BufferKind::None;
			if (count == 0 || (instanced && draw.instance.num == 0))
			{
				continue;
			}

			ApplyState(draw.state, draw.rgba, false);
			Rect scissor = view.scissor;
			// An index outside the frame's list means that the draw has no scissor of its own and
			// uses the view's.
			if (draw.scissor < frame.scissors.size())
			{
				scissor = frame.scissors[draw.scissor];
			}
			if (scissor.isZero())
			{
				// Set for each draw, as the clear or the draw before may have left the test
				// enabled.
				glDisable(GL_SCISSOR_TEST);
			}
			else
			{
				glEnable(GL_SCISSOR_TEST);
				glScissor(scissor.x, static_cast<GLint>(targetHeight) - scissor.y - scissor.height, scissor.width,
				          scissor.height);
			}

			if (_currentProgram != program.id)
			{
				glUseProgram(program.id);
				_currentProgram = program.id;
			}
			// Must follow glUseProgram, since glUniform calls write to the program in use.
			UploadUniforms(program);

			const glm::mat4 identity(1.0f);
			const glm::mat4& model0 = draw.matrixNum != 0 ? frame.matrices[draw.matrixStart] : identity;
			const auto& p = program.predefined;
			// A negative location means that the program does not use this uniform.
			if (p[ViewRect] >= 0)
			{
				glUniform4fv(p[ViewRect], 1, glm::value_ptr(viewRect));
			}
			if (p[ViewTexel] >= 0)
			{
				glUniform4fv(p[ViewTexel], 1, glm::value_ptr(viewTexel));
			}
			const std::pair<Predefined, const glm::mat4*> matrices[] = {
				{ View, &view.view },  { InvView, &invView },   { Proj, &view.proj },
				{ InvProj, &invProj }, { ViewProj, &viewProj }, { InvViewProj, &invViewProj },
			};
			for (const auto& [which, matrix] : matrices)
			{
				if (p[which] >= 0)
				{
					glUniformMatrix4fv(p[which], 1, GL_FALSE, glm::value_ptr(*matrix));
				}
			}
			if (p[Model] >= 0)
			{
				if (draw.matrixNum != 0)
				{
					// Model may be an array and gets all of the draw's matrices; the products
					// below use the first one only.
					glUniformMatrix4fv(p[Model], draw.matrixNum, GL_FALSE,
					                   glm::value_ptr(frame.matrices[draw.matrixStart]));
				}
				else
				{
					glUniformMatrix4fv(p[Model], 1, GL_FALSE, glm::value_ptr(identity));
				}
			}
			if (p[ModelView] >= 0)
			{
				const glm::mat4 modelView = view.view * model0;
				glUniformMatrix4fv(p[ModelView], 1, GL_FALSE, glm::value_ptr(modelView));
			}
			if (p[ModelViewProj] >= 0)
			{
				const glm::mat4 modelViewProj = viewProj * model0;
				glUniformMatrix4fv(p[ModelViewProj], 1, GL_FALSE, glm::value_ptr(modelViewProj));
			}
			if (p[AlphaRef4] >= 0)
			{
				const float alphaRef =
				    static_cast<float>((draw.state & kStateAlphaRefMask) >> kStateAlphaRefShift) / 255.0f;
				glUniform4f(p[AlphaRef4], alphaRef, 0, 0, 0);
			}

			BindTextures(program, frame, draw);

			GLenum mode = GL_TRIANGLES;
			switch ((draw.state & kStatePtMask) >> kStatePtShift)
			{
			case 1:
				mode = GL_TRIANGLE_STRIP;
				break;
			case 2:
				mode = GL_LINES;
				break;
			case 3:
				mode = GL_LINE_STRIP;
				break;
			case 4:
				mode = GL_POINTS;
				break;
			default:
				break;
			}
			// Comes last, once everything the pieces share has been set.
			DrawInPieces(program, draw, mode, count, tiles);
			const uint32_t instances = instanced ? draw.instance.num : 1;
			++stats.numDraw;
			const size_t topology = mode == GL_TRIANGLES        ? 0
			                        : mode == GL_TRIANGLE_STRIP ? 1
			                        : mode == GL_LINES          ? 2
			                        : mode == GL_LINE_STRIP     ? 3
			                                                    : 4;
			// Counted from the whole draw, so the number of pieces does not show in the
			// statistics.
			stats.numPrims[topology] += PrimitiveCount(mode, count) * instances;
		}
		_gpuTimer->EndView();
	}
	// Both are reset so that the last draw's scissor and wireframe mode do not affect the overlay.
	glDisable(GL_SCISSOR_TEST);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

	if ((frame.debug & kDebugStats) != 0 && !frame.statsText.empty())
	{
		uint16_t width = 0;
		uint16_t height = 0;
		BindTarget({}, width, height);
		_overlay->Draw(frame.statsText, width, height);
		// The overlay used its own objects and state; the next frame sets all state anew.
		glBindVertexArray(_vao);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		_boundArrayBuffer = 0;
		_currentProgram = 0;
		_attribKey = {};
	}
	// Follows the overlay, so the frame's GPU time includes it.
	_gpuTimer->EndFrame();
	// The frame's end ends a piece: the next frame's pieces wait for this one as for any.
	if (_binned != 0)
	{
		GiveBackBinned();
	}
	_retiredGL->EndFrame();

	// Taken before the swap, after which the back buffer's contents are undefined.
	TakeScreenShots(frame, callback);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	if (_backBufferUsed)
	{
		SDL_GL_SwapWindow(_window);
	}

	GpuTimerGL::FrameTiming timing;
	// When nothing new has arrived, the times and views from an earlier call are kept.
	if (_gpuTimer->Collect(timing))
	{
		stats.gpuTimeBegin = timing.gpuBegin;
		stats.gpuTimeEnd = timing.gpuEnd;
		views.clear();
		for (const GpuTimerGL::ViewTiming& view : timing.views)
		{
			ViewStats& entry = views.emplace_back(MakeViewStats(frame, view.view));
			entry.cpuTimeBegin = view.cpuBegin;
			entry.cpuTimeEnd = view.cpuEnd;
			entry.gpuTimeBegin = view.gpuBegin;
			entry.gpuTimeEnd = view.gpuEnd;
		}
	}
	// Drops the entries kept from profiled frames once the profiler is off.
	if (!profile)
	{
		views.clear();
	}
	stats.maxGpuLatency = _gpuTimer->InFlight();
}

} // namespace velmorand::rhi::detail::gl
