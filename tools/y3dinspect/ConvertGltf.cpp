// Conversion of a glTF 2.0 scene to a Y3D mesh: each node with a mesh a submesh,
// its primitives checked and converted, a skin's joints as bones.

#include "Conversions.h"
#include "ExtrasText.h"
#include "Gltf.h"
#include "velmorand/FileInput.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/y3d/Y3DFile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmorand::y3dinspect
{

using namespace velmorand::y3d;

namespace
{

bool LoadImageWarning(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                      void*)
{
	std::fprintf(stderr, "Warn: GLTF Image Data function called but not implemented.\n");
	return true;
}

// The loader reads the document and the buffers it names; a directory among them
// would measure 2^63 - 1 bytes, and only a regular file is a file to read. Each
// path read is kept in the list of paths `user` points at: the output must be none.
bool ReadRegularFile(std::vector<unsigned char>* out, std::string* error, const std::string& path, void* user)
{
	static_cast<std::vector<std::filesystem::path>*>(user)->emplace_back(path);
	std::error_code ignored;
	if (std::filesystem::exists(path, ignored) && !velmorand::IsRegularFile(path))
	{
		if (error != nullptr)
		{
			*error += "Not a regular file : " + path + "\n";
		}
		return false;
	}
	return tinygltf::ReadWholeFile(out, error, path, user);
}

// Why a document cannot be converted; the text is printed after the file's name.
struct ConversionError
{
	std::string message;
};

template <typename T> const T& Element(const std::vector<T>& list, int index, const char* what)
{
	if (index < 0 || static_cast<size_t>(index) >= list.size())
	{
		throw ConversionError { std::string("reference to ") + what + " #" + std::to_string(index) +
			                    ", which does not exist." };
	}
	return list[static_cast<size_t>(index)];
}

size_t ComponentSize(int componentType)
{
	switch (componentType)
	{
	case TINYGLTF_COMPONENT_TYPE_BYTE:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
		return 1;
	case TINYGLTF_COMPONENT_TYPE_SHORT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
		return 2;
	case TINYGLTF_COMPONENT_TYPE_INT:
	case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
	case TINYGLTF_COMPONENT_TYPE_FLOAT:
		return 4;
	case TINYGLTF_COMPONENT_TYPE_DOUBLE:
		return 8;
	default:
		return 0;
	}
}

// The elements of an accessor as a stride and a base inside its buffer, checked to
// lie wholly inside the view and the buffer.
struct ElementSource
{
	const uint8_t* base = nullptr;
	size_t stride = 0;
	size_t count = 0;
};

ElementSource Elements(const tinygltf::Model& model, const tinygltf::Accessor& accessor, size_t elementSize)
{
	if (accessor.sparse.isSparse)
	{
		throw ConversionError { "Sparse accessors are not supported." };
	}
	ElementSource source;
	source.count = accessor.count;
	if (accessor.count == 0)
	{
		return source;
	}
	const auto& view = Element(model.bufferViews, accessor.bufferView, "buffer view");
	const auto& buffer = Element(model.buffers, view.buffer, "buffer");
	source.stride = view.byteStride != 0 ? view.byteStride : elementSize;
	if (source.stride < elementSize)
	{
		throw ConversionError { "Buffer view stride is smaller than its elements." };
	}
	if (view.byteOffset > buffer.data.size() || view.byteLength > buffer.data.size() - view.byteOffset)
	{
		throw ConversionError { "Buffer view goes beyond its buffer." };
	}
	// Offset + stride x (count - 1) + element size within the view, without overflow.
	const size_t length = view.byteLength;
	if (accessor.byteOffset > length || elementSize > length - accessor.byteOffset ||
	    (accessor.count - 1) > (length - accessor.byteOffset - elementSize) / source.stride)
	{
		throw ConversionError { "Accessor goes beyond its buffer view." };
	}
	source.base = buffer.data.data() + view.byteOffset + accessor.byteOffset;
	return source;
}

size_t ComponentCount(int type)
{
	switch (type)
	{
	case TINYGLTF_TYPE_SCALAR:
		return 1;
	case TINYGLTF_TYPE_VEC2:
		return 2;
	case TINYGLTF_TYPE_VEC3:
		return 3;
	case TINYGLTF_TYPE_VEC4:
		return 4;
	default:
		return 0;
	}
}

// An attribute as floats, `needed` components per element. Floats are copied;
// normalised unsigned bytes and shorts (allowed for texture coordinates) are
// converted to 0..1. Anything else is refused.
std::vector<float> ReadAttribute(const tinygltf::Model& model, const tinygltf::Accessor& accessor, size_t needed)
{
	const size_t components = ComponentCount(accessor.type);
	if (components < needed)
	{
		throw ConversionError { "Accessor \"" + accessor.name + "\" has too few components." };
	}
	const bool isFloat = accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
	const bool isNormalised = accessor.normalized && (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
	                                                  accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
	if (!isFloat && !isNormalised)
	{
		throw ConversionError { "Unsupported component type." };
	}
	const size_t size = ComponentSize(accessor.componentType);
	const auto source = Elements(model, accessor, size * components);
	std::vector<float> values(source.count * needed);
	for (size_t i = 0; i < source.count; ++i)
	{
		const uint8_t* element = source.base + i * source.stride;
		for (size_t k = 0; k < needed; ++k)
		{
			float value = 0;
			if (isFloat)
			{
				std::memcpy(&value, element + 4 * k, 4);
			}
			else if (size == 1)
			{
				value = element[k] / 255.0f;
			}
			else
			{
				uint16_t raw = 0;
				std::memcpy(&raw, element + 2 * k, 2);
				value = raw / 65535.0f;
			}
			values[i * needed + k] = value;
		}
	}
	return values;
}

// Indices of any unsigned type, by value; Y3D holds 16-bit indices only.
std::vector<uint16_t> ReadIndices(const tinygltf::Model& model, const tinygltf::Accessor& accessor)
{
	const int type = accessor.componentType;
	if ((type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
	     type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) ||
	    accessor.type != TINYGLTF_TYPE_SCALAR)
	{
		throw ConversionError { "Unsupported component type." };
	}
	const size_t size = ComponentSize(type);
	const auto source = Elements(model, accessor, size);
	std::vector<uint16_t> indices(source.count);
	for (size_t i = 0; i < source.count; ++i)
	{
		const uint8_t* element = source.base + i * source.stride;
		uint32_t value = 0;
		if (size == 1)
		{
			value = element[0];
		}
		else if (size == 2)
		{
			uint16_t v = 0;
			std::memcpy(&v, element, 2);
			value = v;
		}
		else
		{
			std::memcpy(&value, element, 4);
		}
		if (value > 0xFFFF)
		{
			throw ConversionError { "Index " + std::to_string(value) + " does not fit 16 bits." };
		}
		indices[i] = static_cast<uint16_t>(value);
	}
	return indices;
}

// m0..m8 (rows of three) of the rotation of a unit quaternion.
std::array<float, 9> RotationMatrix(double x, double y, double z, double w)
{
	return {
		static_cast<float>(1 - 2 * y * y - 2 * z * z), static_cast<float>(2 * x * y - 2 * z * w),
		static_cast<float>(2 * x * z + 2 * y * w),     static_cast<float>(2 * x * y + 2 * z * w),
		static_cast<float>(1 - 2 * x * x - 2 * z * z), static_cast<float>(2 * y * z - 2 * x * w),
		static_cast<float>(2 * x * z - 2 * y * w),     static_cast<float>(2 * y * z + 2 * x * w),
		static_cast<float>(1 - 2 * x * x - 2 * y * y),
	};
}

Y3DBone BoneFromNode(const tinygltf::Node& node, uint32_t parent)
{
	Y3DBone bone {};
	bone.parent = parent;
	bone.firstChild = Y3DBone::kNone;
	bone.rightSibling = Y3DBone::kNone;
	if (node.matrix.size() == 16)
	{
		// Column-major: the upper 3 x 3 is the rotation, the last column the position.
		for (size_t row = 0; row < 3; ++row)
		{
			for (size_t column = 0; column < 3; ++column)
			{
				bone.rotation[row * 3 + column] = static_cast<float>(node.matrix[column * 4 + row]);
			}
		}
		bone.position = { static_cast<float>(node.matrix[12]), static_cast<float>(node.matrix[13]),
			              static_cast<float>(node.matrix[14]) };
		return bone;
	}
	const bool hasRotation = node.rotation.size() == 4;
	bone.rotation = hasRotation ? RotationMatrix(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3])
	                            : RotationMatrix(0, 0, 0, 1);
	if (node.translation.size() == 3)
	{
		bone.position = { static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
			              static_cast<float>(node.translation[2]) };
	}
	return bone;
}

// Every node below the root joint becomes a bone, a node before its children,
// siblings chained in the order of the children lists. Each bone also links to
// its first child, so the tree reads back the way it was written. A node met a
// second time (a cycle, or a node with two parents) is not collected again.
std::vector<Y3DBone> CollectBones(const tinygltf::Model& model, int rootJoint)
{
	std::vector<Y3DBone> bones;
	std::unordered_set<int> collected;
	struct Frame
	{
		std::vector<int> nodes;
		size_t next;
		uint32_t parent;
		uint32_t previous; // bone made for the node before in this list
	};
	std::vector<Frame> stack;
	stack.push_back({ { rootJoint }, 0, Y3DBone::kNone, Y3DBone::kNone });
	while (!stack.empty())
	{
		auto& frame = stack.back();
		if (frame.next == frame.nodes.size())
		{
			stack.pop_back();
			continue;
		}
		const int a = frame.nodes[frame.next++];
		const auto& node = Element(model.nodes, a, "node");
		if (!collected.insert(a).second)
		{
			continue;
		}
		const auto number = static_cast<uint32_t>(bones.size());
		bones.push_back(BoneFromNode(node, frame.parent));
		if (frame.previous != Y3DBone::kNone)
		{
			bones[frame.previous].rightSibling = number;
		}
		else if (frame.parent != Y3DBone::kNone)
		{
			bones[frame.parent].firstChild = number;
		}
		frame.previous = number;
		if (!node.children.empty())
		{
			// `frame` is not used after this: the push may move it.
			stack.push_back({ node.children, 0, number, Y3DBone::kNone });
		}
	}
	return bones;
}

struct ConvertedPrimitive
{
	Y3DPrimitiveHeader header;
	std::vector<Y3DVertex> vertices;
	std::vector<uint16_t> indices;
};

// The primitive converted; a ConversionError says why it cannot be.
ConvertedPrimitive ConvertPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive)
{
	ConvertedPrimitive out {};
	out.header.materialType = Y3DMaterialType::Smooth;
	out.header.skinId = 0xFFFFFFFF;

	struct Attribute
	{
		const char* name;
		size_t components;
		std::vector<float> values;
		bool present;
	};
	std::array<Attribute, 3> attributes = {
		Attribute { "POSITION", 3, {}, false },
		Attribute { "TEXCOORD_0", 2, {}, false },
		Attribute { "NORMAL", 3, {}, false },
	};
	std::optional<size_t> count;
	for (auto& attribute : attributes)
	{
		const auto found = primitive.attributes.find(attribute.name);
		if (found == primitive.attributes.end())
		{
			continue;
		}
		const auto& accessor = Element(model.accessors, found->second, "accessor");
		attribute.values = ReadAttribute(model, accessor, attribute.components);
		attribute.present = true;
		const size_t elements = attribute.values.size() / attribute.components;
		if (count && *count != elements)
		{
			throw ConversionError { "Attributes do not match in length." };
		}
		count = elements;
	}
	if (!count)
	{
		throw ConversionError { "No vertex attributes found." };
	}

	out.vertices.resize(*count);
	for (size_t i = 0; i < *count; ++i)
	{
		auto& v = out.vertices[i];
		const auto& [position, uv, normal] = attributes;
		if (position.present)
		{
			v.position = { position.values[3 * i], position.values[3 * i + 1], position.values[3 * i + 2] };
		}
		if (uv.present)
		{
			v.uv = { uv.values[2 * i], uv.values[2 * i + 1] };
		}
		if (normal.present)
		{
			v.normal = { normal.values[3 * i], normal.values[3 * i + 1], normal.values[3 * i + 2] };
		}
	}
	out.header.numVertices = static_cast<uint32_t>(out.vertices.size());

	if (primitive.indices < 0)
	{
		throw ConversionError { "Primitive without indices; only indexed triangle lists are supported." };
	}
	out.indices = ReadIndices(model, Element(model.accessors, primitive.indices, "accessor"));
	out.header.numTriangles = static_cast<uint32_t>(out.indices.size() / 3);
	return out;
}

} // namespace

int WriteFile(const Arguments::Write& args)
{
	// The loader's words for a document that does not open name it twice over several
	// lines; the tools' own are one.
	if (!velmorand::IsRegularFile(args.inFilename))
	{
		return tools::ReportFileFailure(args.inFilename, ResultToStr(Y3DResult::OpenFailed));
	}
	if (std::error_code error; std::filesystem::file_size(args.inFilename, error) == 0 && !error)
	{
		return tools::ReportFileFailure(args.inFilename, "Failed to parse glTF: the file is empty");
	}

	tinygltf::Model model;
	tinygltf::TinyGLTF loader;
	loader.SetImageLoader(LoadImageWarning, nullptr);
	std::vector<std::filesystem::path> read;
	loader.SetFsCallbacks(
	    { tinygltf::FileExists, tinygltf::ExpandFilePath, ReadRegularFile, tinygltf::WriteWholeFile, &read });
	std::string error;
	std::string warning;
	const bool loaded = loader.LoadASCIIFromFile(&model, &error, &warning, args.inFilename.string(),
	                                             tinygltf::REQUIRE_VERSION | tinygltf::REQUIRE_ACCESSORS |
	                                                 tinygltf::REQUIRE_BUFFERS | tinygltf::REQUIRE_BUFFER_VIEWS);
	if (!warning.empty())
	{
		std::fprintf(stderr, "Warn: %s\n", tools::PrintableText(tools::OneLine(warning)).c_str());
	}
	if (!loaded)
	{
		// The loader's text (a JSON parser's, for a file that is no JSON) quotes what
		// it read: shown escaped, on the file's one line.
		const auto why = tools::OneLine(error);
		return tools::ReportFileFailure(args.inFilename,
		                                why.empty() ? "Failed to parse glTF." : "Failed to parse glTF: " + why);
	}
	if (!error.empty())
	{
		std::fprintf(stderr, "Err: %s\n", tools::PrintableText(tools::OneLine(error)).c_str());
	}
	if (model.meshes.empty())
	{
		return tools::ReportFileFailure(args.inFilename, "There are no meshes in glTF.");
	}

	auto file = std::make_unique<Y3DFile>();
	try
	{
		for (const auto& node : model.nodes)
		{
			if (node.mesh < 0)
			{
				continue;
			}
			const auto& mesh = Element(model.meshes, node.mesh, "mesh");

			Y3DSubmeshHeader submesh {};
			uint32_t flags = 0xA;
			if (node.skin >= 0)
			{
				const auto& skin = Element(model.skins, node.skin, "skin");
				const int rootJoint = skin.skeleton >= 0 ? skin.skeleton : (skin.joints.empty() ? -1 : skin.joints[0]);
				if (rootJoint >= 0)
				{
					flags |= 1u;
					const auto bones = CollectBones(model, rootJoint);
					file->AddBones(bones);
					submesh.numBones = static_cast<uint32_t>(bones.size());
				}
			}
			std::memcpy(&submesh.flags, &flags, sizeof(flags));

			std::vector<Y3DPrimitiveHeader> headers;
			for (const auto& primitive : mesh.primitives)
			{
				const auto converted = ConvertPrimitive(model, primitive);
				file->AddVertices(converted.vertices);
				file->AddIndices(converted.indices);
				headers.push_back(converted.header);
			}
			file->AddPrimitives(headers);
			submesh.numPrimitives = static_cast<uint32_t>(headers.size());
			file->AddSubmesh(submesh);
		}

		// Carried in the document's extras; the Y3D writer emits neither section.
		auto uv2 = ExtrasText(model.extras, "uv2");
		auto name = ExtrasText(model.extras, "name");
		if (!uv2 || !name)
		{
			throw ConversionError { "The extras \"uv2\" and \"name\" must be strings (base64 where so marked)." };
		}
		file->SetUV2Data(std::vector<uint8_t>(uv2->begin(), uv2->end()));
		file->SetNameData(std::move(*name));
	}
	catch (const ConversionError& e)
	{
		return tools::ReportFileFailure(args.inFilename, e.message);
	}

	// The buffers and images the document names are inputs too.
	if (!tools::OutputIsNoInput(args.outFilename, read))
	{
		return tools::Failure;
	}
	return tools::WriteWith(args.outFilename,
	                        [&](const std::filesystem::path& into) { return file->Write(into) == Y3DResult::Success; });
}

} // namespace velmorand::y3dinspect
