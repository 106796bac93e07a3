/*
 * Lets a test assemble a glTF document layer by layer, and pull typed arrays back out of one. In
 * GltfBuilder, bytes go into one shared store while views, accessors, meshes and nodes are
 * appended to JSON lists. Each call returns the index that the next layer refers to, so calls run
 * from data to view to accessor to mesh to node, and Text() serializes the result. GltfRead
 * decodes every buffer up front and then follows accessor to view to buffer for each request.
 */
#pragma once
// Small glTF 2.0 documents for the mesh tool's tests: built with every buffer in
// one embedded data URI, and read back with their buffers decoded.

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmorand::testing
{

// Packs three bytes into a 24-bit group and emits it as four 6-bit digits, filling a short last
// group with zero bits. A group of n bytes yields n + 1 digits and then '='. The single byte 0x4D
// becomes the digits 19 and 16, giving "TQ==".
inline std::string Base64(std::span<const uint8_t> bytes)
{
	static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string text;
	for (size_t i = 0; i < bytes.size(); i += 3)
	{
		const size_t n = std::min<size_t>(3, bytes.size() - i);
		uint32_t group = 0;
		for (size_t k = 0; k < 3; ++k)
		{
			group = (group << 8) | (k < n ? bytes[i + k] : 0u);
		}
		for (size_t k = 0; k < 4; ++k)
		{
			text += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
		}
	}
	return text;
}

// Stops at the first '=' and throws on any character outside the alphabet, line breaks included.
// Leftover bits that do not fill a byte are dropped: "TQ==" gives 12 bits, of which the top 8 are
// 0x4D.
inline std::vector<uint8_t> FromBase64(const std::string& text)
{
	std::vector<uint8_t> bytes;
	uint32_t group = 0;
	int bits = 0;
	for (const char c : text)
	{
		int value = -1;
		if (c >= 'A' && c <= 'Z')
			value = c - 'A';
		else if (c >= 'a' && c <= 'z')
			value = c - 'a' + 26;
		else if (c >= '0' && c <= '9')
			value = c - '0' + 52;
		else if (c == '+')
			value = 62;
		else if (c == '/')
			value = 63;
		else if (c == '=')
			break;
		else
			throw std::runtime_error("not base64");
		// Bits already emitted stay in the upper part of group. They do no harm, as the mask below
		// keeps 8 bits and the unsigned shift simply drops the overflow.
		group = (group << 6) | static_cast<uint32_t>(value);
		bits += 6;
		if (bits >= 8)
		{
			bits -= 8;
			bytes.push_back(static_cast<uint8_t>((group >> bits) & 0xFF));
		}
	}
	return bytes;
}

class GltfBuilder
{
public:
	GltfBuilder()
	{
		doc["asset"] = { { "version", "2.0" } };
		doc["bufferViews"] = nlohmann::json::array();
		doc["accessors"] = nlohmann::json::array();
		doc["meshes"] = nlohmann::json::array();
		doc["nodes"] = nlohmann::json::array();
	}

	// Appends bytes (aligned to 4) as a buffer view; returns its index.
	int View(std::span<const uint8_t> bytes, int stride = 0)
	{
		// Padding goes in before the offset is recorded, so it belongs to no view's byteLength.
		// After three shorts (6 bytes), the next view starts 8 bytes on.
		while (_data.size() % 4 != 0)
		{
			_data.push_back(0);
		}
		nlohmann::json view = { { "buffer", 0 }, { "byteOffset", _data.size() }, { "byteLength", bytes.size() } };
		if (stride != 0)
		{
			// Left out for 0, which in glTF means tightly packed elements. The stride is only
			// recorded: the caller supplies bytes already laid out that way.
			view["byteStride"] = stride;
		}
		_data.insert(_data.end(), bytes.begin(), bytes.end());
		doc["bufferViews"].push_back(view);
		return static_cast<int>(doc["bufferViews"].size() - 1);
	}

	template <typename T> int ViewOf(const std::vector<T>& values, int stride = 0)
	{
		return View({ reinterpret_cast<const uint8_t*>(values.data()), values.size() * sizeof(T) }, stride);
	}

	int Accessor(int view, int componentType, size_t count, const std::string& type, size_t offset = 0)
	{
		nlohmann::json a = {
			{ "bufferView", view }, { "componentType", componentType }, { "count", count }, { "type", type }
		};
		if (offset != 0)
		{
			a["byteOffset"] = offset;
		}
		doc["accessors"].push_back(a);
		return static_cast<int>(doc["accessors"].size() - 1);
	}

	// components must agree with type, as the element count is derived from it: 9 floats with 3
	// components make 3 elements.
	int Floats(const std::vector<float>& values, const std::string& type, size_t components)
	{
		return Accessor(ViewOf(values), 5126, values.size() / components, type);
	}

	int Shorts(const std::vector<uint16_t>& values) { return Accessor(ViewOf(values), 5123, values.size(), "SCALAR"); }

	// A mesh of one primitive; returns the mesh index.
	int Mesh(const nlohmann::json& attributes, int indices)
	{
		nlohmann::json primitive = { { "attributes", attributes } };
		// A negative index leaves the key out and gives a primitive without indices.
		if (indices >= 0)
		{
			primitive["indices"] = indices;
		}
		doc["meshes"].push_back({ { "primitives", nlohmann::json::array({ primitive }) } });
		return static_cast<int>(doc["meshes"].size() - 1);
	}

	int Node(const nlohmann::json& node)
	{
		doc["nodes"].push_back(node);
		return static_cast<int>(doc["nodes"].size() - 1);
	}

	// The triangle (0,0,0) (1,0,0) (0,1,0) facing +z, as a mesh; returns its index.
	int Triangle()
	{
		const int position = Floats({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, "VEC3", 3);
		const int normal = Floats({ 0, 0, 1, 0, 0, 1, 0, 0, 1 }, "VEC3", 3);
		const int uv = Floats({ 0, 0, 1, 0, 0, 1 }, "VEC2", 2);
		return Mesh({ { "POSITION", position }, { "NORMAL", normal }, { "TEXCOORD_0", uv } }, Shorts({ 0, 1, 2 }));
	}

	// The buffer is added to a copy, so the builder can be extended and serialized again. With no
	// data the key is omitted, because glTF does not allow a buffer of zero bytes.
	std::string Text() const
	{
		auto out = doc;
		if (!_data.empty())
		{
			out["buffers"] =
			    nlohmann::json::array({ { { "byteLength", _data.size() },
			                              { "uri", "data:application/octet-stream;base64," + Base64(_data) } } });
		}
		return out.dump();
	}

	nlohmann::json doc;

private:
	// Append only: the byteOffset values already in doc point into it.
	std::vector<uint8_t> _data;
};

// A glTF written by the tool, with its buffers decoded.
struct GltfRead
{
	nlohmann::json doc;
	std::vector<std::vector<uint8_t>> buffers;

	explicit GltfRead(const std::string& text) : doc(nlohmann::json::parse(text))
	{
		for (const auto& buffer : doc.value("buffers", nlohmann::json::array()))
		{
			const std::string uri = buffer.at("uri");
			// A data URI's payload follows its first comma, and base64 itself contains none.
			buffers.push_back(FromBase64(uri.substr(uri.find(',') + 1)));
		}
	}

	// The floats of an accessor element by element (count x components), honouring
	// the view's stride.
	std::vector<float> Floats(int accessorIndex) const
	{
		const auto& a = doc["accessors"][accessorIndex];
		const auto& v = doc["bufferViews"][a["bufferView"].get<int>()];
		// Types other than VEC3 and VEC2 are read as one float per element.
		const size_t components = a["type"] == "VEC3" ? 3 : a["type"] == "VEC2" ? 2 : 1;
		const size_t stride = v.value("byteStride", static_cast<size_t>(4 * components));
		const auto& data = buffers[v["buffer"].get<size_t>()];
		const size_t base = v.value("byteOffset", size_t { 0 }) + a.value("byteOffset", size_t { 0 });
		std::vector<float> out;
		for (size_t i = 0; i < a["count"].get<size_t>(); ++i)
		{
			for (size_t k = 0; k < components; ++k)
			{
				float f = 0;
				std::memcpy(&f, &data.at(base + i * stride + 4 * k), 4);
				out.push_back(f);
			}
		}
		return out;
	}

	// Takes the elements as tightly packed and ignores any stride. The caller must pick an
	// accessor that holds unsigned 16-bit values.
	std::vector<uint16_t> Shorts(int accessorIndex) const
	{
		const auto& a = doc["accessors"][accessorIndex];
		const auto& v = doc["bufferViews"][a["bufferView"].get<int>()];
		const auto& data = buffers[v["buffer"].get<size_t>()];
		const size_t base = v.value("byteOffset", size_t { 0 }) + a.value("byteOffset", size_t { 0 });
		std::vector<uint16_t> out(a["count"].get<size_t>());
		std::memcpy(out.data(), &data.at(base), out.size() * 2);
		return out;
	}
};

} // namespace velmorand::testing
