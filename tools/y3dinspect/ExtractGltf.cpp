// Extraction of a Y3D mesh to a glTF 2.0 scene: its primitives with unit normals,
// its bones as a node tree, its UV2 and name data in the extras.

#include "Conversions.h"
#include "ExtrasText.h"
#include "Gltf.h"
#include "velmorand/tools/Options.h"
#include "velmorand/tools/Output.h"
#include "velmorand/y3d/Y3DFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmorand::y3dinspect
{

using namespace velmorand::y3d;

namespace
{

void SetNodeTransform(tinygltf::Node& node, const Y3DBone& bone)
{
	node.translation = { bone.position.x, bone.position.y, bone.position.z };

	const auto& m = bone.rotation;
	const float tw = m[0] + m[4] + m[8];
	const float tx = m[0] - m[4] - m[8];
	const float ty = m[4] - m[0] - m[8];
	const float tz = m[8] - m[0] - m[4];
	int largest = 0;
	float value = tw;
	for (const auto& [index, t] : { std::pair { 1, tx }, std::pair { 2, ty }, std::pair { 3, tz } })
	{
		if (t > value)
		{
			largest = index;
			value = t;
		}
	}
	const float big = 0.5f * std::sqrt(value + 1.0f);
	const float mult = 0.25f / big;
	float x = 0, y = 0, z = 0, w = 0;
	switch (largest)
	{
	case 0:
		w = big;
		x = (m[7] - m[5]) * mult;
		y = (m[2] - m[6]) * mult;
		z = (m[3] - m[1]) * mult;
		break;
	case 1:
		x = big;
		w = (m[7] - m[5]) * mult;
		y = (m[1] + m[3]) * mult;
		z = (m[2] + m[6]) * mult;
		break;
	case 2:
		y = big;
		w = (m[2] - m[6]) * mult;
		x = (m[1] + m[3]) * mult;
		z = (m[5] + m[7]) * mult;
		break;
	default:
		z = big;
		w = (m[3] - m[1]) * mult;
		x = (m[2] + m[6]) * mult;
		y = (m[5] + m[7]) * mult;
		break;
	}

	// glTF requires a unit quaternion: a matrix that is not quite a rotation (or
	// not one at all) must still give one.
	std::array<double, 4> q = { x, y, z, w };
	double length = 0;
	for (const double c : q)
	{
		length += c * c;
	}
	length = std::sqrt(length);
	if (!std::isfinite(length) || length < 1e-12)
	{
		q = { 0, 0, 0, 1 };
	}
	else
	{
		for (auto& c : q)
		{
			c = std::clamp(c / length, -1.0, 1.0);
		}
	}
	node.rotation = { q.begin(), q.end() };
}

// The bones of one walk list: bone numbers relative to the list's first bone.
void AddBoneNodes(tinygltf::Model& model, std::span<const Y3DBone> bones)
{
	for (uint32_t root = 0; root < bones.size(); ++root)
	{
		if (bones[root].parent != Y3DBone::kNone)
		{
			continue;
		}
		// Depth first, first child before right sibling. Links past the list and
		// links back to a bone already walked end there, so every walk ends.
		std::vector<bool> walked(bones.size(), false);
		std::vector<std::pair<uint32_t, int>> stack { { root, 0 } };
		while (!stack.empty())
		{
			const auto [b, parent] = stack.back();
			stack.pop_back();
			if (b >= bones.size() || walked[b])
			{
				continue;
			}
			walked[b] = true;

			tinygltf::Node node;
			node.name = parent == 0 ? "Bones root node #" + std::to_string(root)
			                        : "Bone Child #" + std::to_string(b) + " of #" + std::to_string(root);
			SetNodeTransform(node, bones[b]);
			const int index = static_cast<int>(model.nodes.size());
			model.nodes[static_cast<size_t>(parent)].children.push_back(index);
			model.nodes.push_back(std::move(node));

			if (bones[b].rightSibling != Y3DBone::kNone)
			{
				stack.emplace_back(bones[b].rightSibling, parent);
			}
			if (bones[b].firstChild != Y3DBone::kNone)
			{
				stack.emplace_back(bones[b].firstChild, index);
			}
		}
	}
}

// glTF takes only unit normals: a stored normal of another length is scaled to
// one; false for one that cannot be (zero, or not finite).
bool MakeUnitNormal(velmorand::y3d::Y3DVec3& normal)
{
	const double x = normal.x;
	const double y = normal.y;
	const double z = normal.z;
	const double length = std::sqrt(x * x + y * y + z * z);
	if (!(length > 0.0) || !std::isfinite(length))
	{
		return false;
	}
	normal = { static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length) };
	return true;
}

} // namespace

int ExtractFile(const Arguments::Extract& args)
{
	auto file = std::make_unique<Y3DFile>();
	if (const auto result = file->Open(args.inFilename); result != Y3DResult::Success)
	{
		// A mesh that did not read whole is not exported: no half-empty scene.
		return tools::ReportFileFailure(args.inFilename, ResultToStr(result));
	}

	tinygltf::Model model;
	model.asset.version = "2.0";
	model.asset.generator = "y3dinspect extract";

	tinygltf::Value::Object extras;
	const auto& uv2 = file->GetUV2Data();
	AddExtrasText(extras, "uv2", std::string(uv2.begin(), uv2.end()));
	const auto& nameData = file->GetNameData();
	AddExtrasText(extras, "name", std::string(nameData.c_str()));
	model.extras = tinygltf::Value(std::move(extras));

	// The exported vertices carry unit normals; a primitive with a normal that has
	// no direction (a mesh converted from positions alone has only zeros) is
	// exported without normals.
	auto vertices = file->GetVertices();
	std::vector<bool> hasNormal(vertices.size());
	for (size_t v = 0; v < vertices.size(); ++v)
	{
		hasNormal[v] = MakeUnitNormal(vertices[v].normal);
	}
	const auto& indices = file->GetIndices();

	tinygltf::Node root;
	root.name = "root node";
	model.nodes.push_back(root);
	tinygltf::Scene scene;
	scene.name = "y3dinspect exported scene from " + args.inFilename.string();
	scene.nodes.push_back(0);
	model.scenes.push_back(scene);
	model.defaultScene = 0;

	// Buffers and views are added once something refers to them: glTF allows no
	// empty buffer, view, mesh or accessor.
	constexpr int VertexView = 0;
	int indexView = -1;
	const auto ensureViews = [&]()
	{
		if (!model.bufferViews.empty())
		{
			return;
		}
		tinygltf::Buffer vertexBuffer;
		vertexBuffer.data.resize(vertices.size() * sizeof(Y3DVertex));
		std::memcpy(vertexBuffer.data.data(), vertices.data(), vertexBuffer.data.size());
		tinygltf::Buffer indexBuffer;
		indexBuffer.data.resize(indices.size() * sizeof(uint16_t));
		std::memcpy(indexBuffer.data.data(), indices.data(), indexBuffer.data.size());

		tinygltf::BufferView vertexView;
		vertexView.name = "vertex position view";
		vertexView.buffer = 0;
		vertexView.byteOffset = 0;
		vertexView.byteLength = vertexBuffer.data.size();
		vertexView.byteStride = sizeof(Y3DVertex);
		vertexView.target = TINYGLTF_TARGET_ARRAY_BUFFER;
		tinygltf::BufferView indexBufferView;
		indexBufferView.name = "index view";
		indexBufferView.buffer = 1;
		indexBufferView.byteOffset = 0;
		indexBufferView.byteLength = indexBuffer.data.size();
		indexBufferView.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;

		model.buffers.push_back(std::move(vertexBuffer));
		model.buffers.push_back(std::move(indexBuffer));
		model.bufferViews.push_back(vertexView);
		model.bufferViews.push_back(indexBufferView);
		indexView = 1;
	};

	size_t vbase = 0;
	size_t ibase = 0;
	const auto& submeshes = file->GetSubmeshHeaders();
	for (size_t k = 0; k < submeshes.size(); ++k)
	{
		tinygltf::Mesh mesh;
		mesh.name = "submesh #" + std::to_string(k);
		const auto primitives = file->GetSubmeshPrimitives(k);
		for (size_t j = 0; j < primitives.size(); ++j)
		{
			const auto& header = primitives[j];
			const size_t vertexCount = header.numVertices;
			const size_t indexCount = size_t { header.numTriangles } * 3;
			const size_t first = vbase;
			const size_t firstIndex = ibase;
			vbase += vertexCount;
			ibase += indexCount;

			// Nothing to draw, or data that is not there: leave the primitive out.
			if (vertexCount == 0 || indexCount == 0 || first + vertexCount > vertices.size() ||
			    firstIndex + indexCount > indices.size())
			{
				continue;
			}
			const auto own = std::span(indices).subspan(firstIndex, indexCount);
			if (std::any_of(own.begin(), own.end(), [&](uint16_t i) { return i >= vertexCount; }))
			{
				std::fprintf(stderr, "Warn: primitive #%zu of %s has indices beyond its vertices; left out.\n", j,
				             mesh.name.c_str());
				continue;
			}
			ensureViews();

			const std::string suffix = " for primitive #" + std::to_string(j) + " of " + mesh.name;
			const auto addAccessor =
			    [&](const std::string& name, int view, size_t offset, int componentType, size_t count, int type)
			{
				tinygltf::Accessor accessor;
				accessor.name = name + suffix;
				accessor.bufferView = view;
				accessor.byteOffset = offset;
				accessor.componentType = componentType;
				accessor.count = count;
				accessor.type = type;
				model.accessors.push_back(std::move(accessor));
				return static_cast<int>(model.accessors.size() - 1);
			};
			tinygltf::Primitive primitive;
			const int position = addAccessor("vertex position accessor", VertexView, 32 * first,
			                                 TINYGLTF_COMPONENT_TYPE_FLOAT, vertexCount, TINYGLTF_TYPE_VEC3);
			// glTF requires the bounds of every position accessor.
			auto& bounds = model.accessors[static_cast<size_t>(position)];
			bounds.minValues.assign(3, std::numeric_limits<double>::infinity());
			bounds.maxValues.assign(3, -std::numeric_limits<double>::infinity());
			for (size_t v = first; v < first + vertexCount; ++v)
			{
				const std::array<double, 3> p = { vertices[v].position.x, vertices[v].position.y,
					                              vertices[v].position.z };
				for (size_t c = 0; c < 3; ++c)
				{
					bounds.minValues[c] = std::min(bounds.minValues[c], p[c]);
					bounds.maxValues[c] = std::max(bounds.maxValues[c], p[c]);
				}
			}
			primitive.attributes["POSITION"] = position;
			primitive.attributes["TEXCOORD_0"] =
			    addAccessor("vertex texture coordinate accessor", VertexView, 32 * first + 12,
			                TINYGLTF_COMPONENT_TYPE_FLOAT, vertexCount, TINYGLTF_TYPE_VEC2);
			const auto normals = hasNormal.begin() + static_cast<std::ptrdiff_t>(first);
			if (std::all_of(normals, normals + static_cast<std::ptrdiff_t>(vertexCount), [](bool b) { return b; }))
			{
				primitive.attributes["NORMAL"] =
				    addAccessor("vertex normal accessor", VertexView, 32 * first + 20, TINYGLTF_COMPONENT_TYPE_FLOAT,
				                vertexCount, TINYGLTF_TYPE_VEC3);
			}
			primitive.indices = addAccessor("index accessor", indexView, 2 * firstIndex,
			                                TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, indexCount, TINYGLTF_TYPE_SCALAR);
			primitive.mode = TINYGLTF_MODE_TRIANGLES;
			mesh.primitives.push_back(std::move(primitive));
		}
		if (mesh.primitives.empty())
		{
			continue;
		}
		tinygltf::Node node;
		node.name = mesh.name + " node";
		node.mesh = static_cast<int>(model.meshes.size());
		model.meshes.push_back(std::move(mesh));
		model.nodes[0].children.push_back(static_cast<int>(model.nodes.size()));
		model.nodes.push_back(std::move(node));
	}

	// Bone numbers count from each submesh's first bone; a mesh whose submeshes
	// do not account for its bones is walked as one list.
	const auto& bones = file->GetBones();
	size_t accounted = 0;
	for (size_t k = 0; k < submeshes.size(); ++k)
	{
		accounted += file->GetSubmeshBones(k).size();
	}
	if (accounted == bones.size())
	{
		for (size_t k = 0; k < submeshes.size(); ++k)
		{
			AddBoneNodes(model, file->GetSubmeshBones(k));
		}
	}
	else
	{
		AddBoneNodes(model, bones);
	}

	// Into memory first, so that what reaches the file is checked to the close.
	tinygltf::TinyGLTF writer;
	std::ostringstream document;
	try
	{
		if (!writer.WriteGltfSceneToStream(&model, document, true, false))
		{
			return tools::ReportFileFailure(args.outFilename, "the glTF document could not be made");
		}
	}
	catch (const std::exception& e)
	{
		return tools::ReportFileFailure(args.outFilename,
		                                std::string("the glTF document could not be made: ") + e.what());
	}
	return tools::WriteExitCode(args.outFilename, tools::WriteOutputFile(args.outFilename, document.view()));
}

} // namespace velmorand::y3dinspect
