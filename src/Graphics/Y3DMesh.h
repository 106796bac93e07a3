#pragma once
// A Y3D mesh on the GPU: skins as 256 x 256 textures, submeshes, the default pose
// of its bones, footprint quads and, for meshes with a physics submesh, a convex
// hull for collisions.

#include "Graphics/Mesh.h"
#include "Graphics/TableRoom.h"
#include "Graphics/Texture2D.h"
#include "Graphics/Y3DSubMesh.h"

#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <velmorand/LoadAccount.h>

class btConvexHullShape;

namespace velmorand::y3d
{
class Y3DFile;
}

namespace velmorand
{
class FileLines;
}

namespace velmorand::graphics
{

class Y3DMesh
{
public:
	using Footprint = std::pair<std::unique_ptr<Texture2D>, std::unique_ptr<Mesh>>;

	explicit Y3DMesh(std::string debugName);
	virtual ~Y3DMesh();
	Y3DMesh(const Y3DMesh&) = delete;
	Y3DMesh& operator=(const Y3DMesh&) = delete;

	// False when a submesh failed to load (it is dropped, the rest is kept). The
	// lines a mesh repeats are said once, counted, with the source (the mesh's name
	// when empty). Throws load::Interrupted once a quit was asked for, and
	// load::Refused naming the source, before it is built, when what it would build
	// passes the load account's bound or takes too much of the rendering layer's
	// tables (TableRoom.h).
	bool Load(const y3d::Y3DFile& file, std::string_view source = {});
	// False when the bytes do not parse: the reader's reason goes to *failure when
	// given, for the caller to report once in its own words, and is logged when not.
	// A mesh refused for what it would build throws load::Refused, as Load.
	// True otherwise, also when a submesh failed: that is logged as a warning naming
	// the source (where the bytes come from; the mesh's name when empty).
	bool LoadFromBuffer(std::span<const uint8_t> bytes, std::string* failure = nullptr, std::string_view source = {});
	// As above, letting the bytes go once read, before the mesh is built.
	bool LoadFromBuffer(std::vector<uint8_t>&& bytes, std::string* failure = nullptr, std::string_view source = {});
	// False when the file does not open, parse or load (logged; the reason in
	// *failure when given). A mesh refused for what it would build throws
	// load::Refused, as Load.
	bool LoadFromFilesystem(const std::filesystem::path& path, std::string* failure = nullptr);

	[[nodiscard]] uint32_t GetFlags() const { return _flags; }
	[[nodiscard]] const std::string& GetDebugName() const { return _debugName; }
	[[nodiscard]] const std::unordered_map<uint32_t, std::unique_ptr<Texture2D>>& GetSkins() const { return _skins; }
	[[nodiscard]] const std::vector<Footprint>& GetFootprints() const { return _footprints; }
	[[nodiscard]] const std::vector<std::unique_ptr<Y3DSubMesh>>& GetSubMeshes() const { return _submeshes; }
	[[nodiscard]] const std::vector<uint32_t>& GetBoneParents() const { return _boneParents; }
	[[nodiscard]] const std::vector<glm::mat4>& GetBoneMatrices() const { return _boneMatrices; }
	[[nodiscard]] const std::optional<glm::vec3>& GetDoorPosition() const { return _doorPosition; }
	[[nodiscard]] const std::vector<glm::mat4>& GetExtraMetrics() const { return _extraMetrics; }
	// Null unless a submesh is a physics submesh.
	[[nodiscard]] btConvexHullShape* GetPhysicsShape() const { return _physicsShape.get(); }
	[[nodiscard]] const glm::vec3& GetBoundingBoxMin() const { return _boundingBoxMin; }
	[[nodiscard]] const glm::vec3& GetBoundingBoxMax() const { return _boundingBoxMax; }
	[[nodiscard]] const std::string& GetNameData() const { return _nameData; }
	[[nodiscard]] float GetMass() const { return _mass; }
	// What the mesh costs, charged to the load account.
	[[nodiscard]] uint64_t GetBuiltCost() const { return _cost.Bytes(); }

private:
	struct HullDeleter
	{
		void operator()(btConvexHullShape* shape) const;
	};

	static bool Parse(y3d::Y3DFile& file, std::span<const uint8_t> bytes, std::string* failure);
	bool LoadParsed(const y3d::Y3DFile& file, std::string_view source);
	void LoadFootprints(const y3d::Y3DFile& file, FileLines& lines);
	// Checks and charges what the mesh builds besides its submeshes and hull, taking
	// its textures and buffers from the room of the tables.
	void ChargeFor(const y3d::Y3DFile& file, const std::string& source, TableUse& tables);
	void LoadBones(const y3d::Y3DFile& file);

	uint32_t _flags = 0;
	std::string _debugName;
	std::unordered_map<uint32_t, std::unique_ptr<Texture2D>> _skins;
	std::vector<Footprint> _footprints;
	std::vector<std::unique_ptr<Y3DSubMesh>> _submeshes;
	std::vector<uint32_t> _boneParents;
	std::vector<glm::mat4> _boneMatrices;
	std::optional<glm::vec3> _doorPosition;
	std::vector<glm::mat4> _extraMetrics;
	std::unique_ptr<btConvexHullShape, HullDeleter> _physicsShape;
	glm::vec3 _boundingBoxMin { std::numeric_limits<float>::max() };
	glm::vec3 _boundingBoxMax { -std::numeric_limits<float>::max() };
	std::string _nameData;
	float _mass = 1.0f;
	load::BuiltCost _cost;
};

} // namespace velmorand::graphics
