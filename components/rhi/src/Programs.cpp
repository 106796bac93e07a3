// Shaders from stage-tagged GLSL blobs, with the uniforms their sources declare,
// and the programs linked from them.

#include "Context.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <optional>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

namespace velmorand::rhi
{
using namespace detail;

namespace
{
// num is the array length, 1 for a plain uniform.
struct DeclaredUniform
{
	std::string name;
	UniformType type;
	uint16_t num;
};

// Reads `uniform <type> <name>[N];` declarations (comma lists too) from GLSL.
std::vector<DeclaredUniform> ParseUniforms(const std::string& source)
{
	std::string text;
	text.reserve(source.size());
	for (size_t i = 0; i < source.size(); ++i)
	{
		if (source.compare(i, 2, "//") == 0)
		{
			while (i < source.size() && source[i] != '\n')
			{
				++i;
			}
			// The skip stops on the newline, which the loop then steps over, so one is put back to
			// keep the words on either side apart.
			text += '\n';
		}
		else if (source.compare(i, 2, "/*") == 0)
		{
			const size_t end = source.find("*/", i + 2);
			// On a closed comment i lands on its final slash and the loop steps past it. An
			// unclosed comment swallows the rest of the source.
			i = end == std::string::npos ? source.size() : end + 1;
			text += ' ';
		}
		else if (source[i] == '#')
		{
			// Preprocessor lines declare nothing.
			while (i < source.size() && source[i] != '\n')
			{
				++i;
			}
			text += '\n';
		}
		else
		{
			text += source[i];
		}
	}

	std::vector<std::string> tokens;
	std::string current;
	for (char c : text)
	{
		const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
		if (word)
		{
			current += c;
			continue;
		}
		if (!current.empty())
		{
			tokens.push_back(current);
			current.clear();
		}
		// Other punctuation and white space only end a word and are dropped, so "0.5" becomes the
		// tokens "0" and "5".
		if (c == '[' || c == ']' || c == ';' || c == ',' || c == '{' || c == '}' || c == '(' || c == ')' || c == '=')
		{
			tokens.emplace_back(1, c);
		}
	}
	if (!current.empty())
	{
		tokens.push_back(current);
	}

	auto typeOf = [](const std::string& word) -> std::optional<UniformType>
	{
		if (word == "vec4")
		{
			return UniformType::Vec4;
		}
		if (word == "mat3")
		{
			return UniformType::Mat3;
		}
		if (word == "mat4")
		{
			return UniformType::Mat4;
		}
		// Matching by prefix covers each sampler shape, such as sampler2D, samplerCube or
		// usampler2DArray. Types not handled here, such as float or vec3, give no value, and their
		// declarations are walked over without a result.
		if (word.rfind("sampler", 0) == 0 || word.rfind("isampler", 0) == 0 || word.rfind("usampler", 0) == 0)
		{
			return UniformType::Sampler;
		}
		return std::nullopt;
	};

	std::vector<DeclaredUniform> result;
	// For "uniform vec4 u_a, u_b[3];" the type is read once, then the inner loop takes u_a with
	// num 1, steps over the comma, takes u_b with num 3 and stops at the semicolon. A uniform
	// block has a block name where the type would be, so it yields nothing.
	for (size_t i = 0; i < tokens.size(); ++i)
	{
		if (tokens[i] != "uniform")
		{
			continue;
		}
		size_t j = i + 1;
		while (j < tokens.size() && (tokens[j] == "lowp" || tokens[j] == "mediump" || tokens[j] == "highp"))
		{
			++j;
		}
		if (j >= tokens.size())
		{
			break;
		}
		const auto type = typeOf(tokens[j]);
		++j;
		while (j < tokens.size() && tokens[j] != ";")
		{
			const std::string& name = tokens[j];
			uint16_t num = 1;
			++j;
			if (j + 2 < tokens.size() && tokens[j] == "[" && tokens[j + 2] == "]")
			{
				// A size that is not a literal number, such as a constant's name, reads as 0 and
				// is raised to 1; 70000 is lowered to 65535 to fit num.
				num = static_cast<uint16_t>(std::clamp(std::atoi(tokens[j + 1].c_str()), 1, 65535));
				j += 3;
			}
			if (type && !isPredefinedUniform(name))
			{
				result.push_back({ name, *type, num });
			}
			while (j < tokens.size() && tokens[j] != "," && tokens[j] != ";")
			{
				++j;
			}
			if (j < tokens.size() && tokens[j] == ",")
			{
				++j;
			}
		}
		i = j;
	}
	return result;
}
} // namespace

// Takes over mem: it is released on each path, failures included, so the caller must not use it
// afterwards. The blob is a four-byte tag, "VSH " or "FSH ", followed by the GLSL source.
ShaderHandle createShader(const Memory* mem)
{
	if (!Ready("createShader") || mem == nullptr)
	{
		release(mem);
		return {};
	}
	Context& ctx = *s_ctx;
	// The bytes are copied out first because the next line may free them.
	std::string blob(reinterpret_cast<const char*>(mem->data), mem->size);
	release(mem);
	if (blob.size() < 4 || (blob.compare(0, 4, "VSH ") != 0 && blob.compare(0, 4, "FSH ") != 0))
	{
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		RHI_LOG(spdlog::level::err, "rhi: shader blob without a stage tag");
		return {};
	}
	const ShaderStage stage = blob[0] == 'V' ? ShaderStage::Vertex : ShaderStage::Fragment;
	const std::string source = blob.substr(4);
	const uint16_t idx = ctx.shaders.alloc();
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		return {};
	}

	std::string error;
	if (!ctx.renderer->createShader({ idx }, stage, source, error))
	{
		// A shader that does not compile gives its slot back before the callback hears of it, so
		// no handle to it survives.
		ctx.shaders.markDying(idx);
		ctx.shaders.release(idx);
		RHI_RECORD("createShader", "size={} handle=invalid", blob.size());
		const std::string message =
		    fmt::format("Failed to compile {} shader: {}", stage == ShaderStage::Vertex ? "vertex" : "fragment", error);
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::InvalidShader, message.c_str());
		return {};
	}

	ShaderRec& rec = ctx.shaders[idx];
	rec.stage = stage;
	// This first reference stands for the creator and is given up through destroy; createProgram
	// adds one for each stage it uses.
	rec.refs = 1;
	for (const DeclaredUniform& declared : ParseUniforms(source))
	{
		const UniformHandle uniform = createUniform(declared.name.c_str(), declared.type, declared.num);
		// A uniform that cannot be created is left out of the list, and the shader itself still
		// succeeds.
		if (isValid(uniform))
		{
			ctx.shaders[idx].uniforms.push_back(uniform);
		}
	}
	RHI_RECORD("createShader", "size={} stage={} uniforms={} handle={}", blob.size(),
	           stage == ShaderStage::Vertex ? "vertex" : "fragment", ctx.shaders[idx].uniforms.size(), idx);
	return { idx };
}

// With uniforms null this returns how many there are, so a caller can size its array first.
// Otherwise it copies at most max handles and returns the number copied: 5 declared with max 3
// gives 3.
uint16_t getShaderUniforms(ShaderHandle handle, UniformHandle* uniforms, uint16_t max)
{
	if (!s_ctx || !s_ctx->shaders.isAlive(handle.idx))
	{
		return 0;
	}
	const std::vector<UniformHandle>& declared = s_ctx->shaders[handle.idx].uniforms;
	if (uniforms == nullptr)
	{
		return static_cast<uint16_t>(declared.size());
	}
	const auto count = static_cast<uint16_t>(std::min<size_t>(declared.size(), max));
	std::copy_n(declared.begin(), count, uniforms);
	return count;
}

void setName(ShaderHandle handle, const char* name, int32_t len)
{
	SetName(&Context::shaders, "shader", handle.idx, name, len);
}

void destroy(ShaderHandle handle)
{
	RHI_RECORD("destroyShader", "handle={}", HandleText(handle.idx));
	if (!s_ctx || !s_ctx->shaders.isAlive(handle.idx) || s_ctx->shaders[handle.idx].userDestroyed)
	{
		return;
	}
	// Programs may keep the shader alive after this call. The flag makes a second destroy do
	// nothing, where it would otherwise drop a reference that belongs to a program.
	s_ctx->shaders[handle.idx].userDestroyed = true;
	ReleaseShader(handle);
}

ProgramHandle createProgram(ShaderHandle vsh, ShaderHandle fsh, bool destroyShaders)
{
	if (!Ready("createProgram"))
	{
		return {};
	}
	Context& ctx = *s_ctx;
	if (!ctx.shaders.isAlive(vsh.idx) || !ctx.shaders.isAlive(fsh.idx))
	{
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", HandleText(vsh.idx), HandleText(fsh.idx));
		RHI_LOG(spdlog::level::err, "rhi: program from an invalid shader");
		return {};
	}
	// The uniforms of both stages are merged by handle, vertex stage first, so one that both
	// declare reaches the back end once.
	std::vector<ProgramUniform> uniforms;
	for (ShaderHandle shader : { vsh, fsh })
	{
		for (UniformHandle uniform : ctx.shaders[shader.idx].uniforms)
		{
			const UniformRec& rec = ctx.uniforms[uniform.idx];
			const bool present = std::any_of(uniforms.begin(), uniforms.end(),
			                                 [&](const ProgramUniform& u) { return u.handle == uniform; });
			if (!present)
			{
				uniforms.push_back({ uniform, rec.name, rec.type, rec.num });
			}
		}
	}
	const uint16_t idx = ctx.programs.alloc();
	if (idx == kInvalidHandle)
	{
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", vsh.idx, fsh.idx);
		return {};
	}
	std::string error;
	if (!ctx.renderer->createProgram({ idx }, vsh, fsh, uniforms, error))
	{
		ctx.programs.markDying(idx);
		ctx.programs.release(idx);
		// The request to destroy the shaders holds for a failed link too, so the caller has
		// nothing left to clean up.
		if (destroyShaders)
		{
			destroy(vsh);
			destroy(fsh);
		}
		RHI_RECORD("createProgram", "vsh={} fsh={} handle=invalid", vsh.idx, fsh.idx);
		const std::string message = fmt::format("Failed to link program: {}", error);
		ctx.callback->fatal(__FILE__, static_cast<uint16_t>(__LINE__), Fatal::InvalidShader, message.c_str());
		return {};
	}
	ProgramRec& rec = ctx.programs[idx];
	rec.vsh = vsh;
	rec.fsh = fsh;
	rec.destroyShaders = destroyShaders;
	// The program holds its own reference to each stage, apart from the creator's, so destroying a
	// shader by hand does not take away the one the program relies on.
	++ctx.shaders[vsh.idx].refs;
	++ctx.shaders[fsh.idx].refs;
	RHI_RECORD("createProgram", "vsh={} fsh={} destroyShaders={} handle={}", vsh.idx, fsh.idx, destroyShaders, idx);
	return { idx };
}

// The program is only marked and queued in pendingDestroy here; the back end is not called. With
// destroyShaders set, the creator's references to the shaders are given up as well, and a shader
// the user has already destroyed is passed over.
void destroy(ProgramHandle handle)
{
	RHI_RECORD("destroyProgram", "handle={}", HandleText(handle.idx));
	if (!s_ctx || !s_ctx->programs.markDying(handle.idx))
	{
		return;
	}
	const ProgramRec rec = s_ctx->programs[handle.idx];
	s_ctx->pendingDestroy.emplace_back(Kind::Program, handle.idx);
	if (rec.destroyShaders)
	{
		destroy(rec.vsh);
		destroy(rec.fsh);
	}
}

} // namespace velmorand::rhi
