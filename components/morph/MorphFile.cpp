#include "velmorand/morph/MorphFile.h"

#include "velmorand/FileInput.h"
#include "velmorand/MemoryStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <limits>

namespace velmorand::morph
{

static_assert(std::endian::native == std::endian::little, "records are read as they lie in the segment");

namespace
{

constexpr std::string_view kResultTexts[] = {
	"Success",
	"Could not open file.",
	"File too small to be a valid Morph file.",
	"Could not open file spec file.",
	"Spec file version mismatch.",
	"Spec file has animations before categories.",
};

// The stream with its size, so that every count read from it can be held against
// the bytes that remain before anything is allocated.
struct Source
{
	std::istream& stream;
	uint64_t size;

	[[nodiscard]] uint64_t Remaining() const
	{
		const auto position = static_cast<std::streamoff>(stream.tellg());
		if (position < 0 || static_cast<uint64_t>(position) >= size)
		{
			return 0;
		}
		return size - static_cast<uint64_t>(position);
	}

	// A count never exceeds the elements that can still start in the data; an
	// element of no bytes counts as one so that such lists stay bounded too.
	[[nodiscard]] size_t Bounded(uint64_t count, uint64_t elementSize) const
	{
		elementSize = std::max<uint64_t>(elementSize, 1);
		const uint64_t fit = (Remaining() + elementSize - 1) / elementSize;
		return static_cast<size_t>(std::min(count, fit));
	}

	// A read past the end leaves the rest of the destination as it was (zero) and
	// fails the stream, so every later read yields nothing.
	void Read(void* destination, size_t bytes) const
	{
		if (bytes != 0)
		{
			stream.read(static_cast<char*>(destination), static_cast<std::streamsize>(bytes));
		}
	}

	template <typename T> void Read(T& value) const { Read(&value, sizeof(T)); }

	template <typename T> void ReadList(std::vector<T>& list, uint64_t count) const
	{
		list.assign(Bounded(count, sizeof(T)), T {});
		Read(list.data(), list.size() * sizeof(T));
	}

	void Seek(uint32_t offset) const { stream.seekg(static_cast<std::streamoff>(offset), std::ios_base::beg); }
};

std::vector<uint32_t> ReadOffsetTable(const Source& source, size_t animationCount, uint32_t& nextTable)
{
	// The table's length comes from the spec file; only its contents from the data.
	std::vector<uint32_t> table(animationCount, 0);
	source.Read(table.data(), table.size() * sizeof(uint32_t));
	nextTable = 0;
	source.Read(nextTable);
	return table;
}

void ReadAnimations(const Source& source, const std::vector<uint32_t>& offsets, std::vector<MorphAnimation>& set)
{
	for (const uint32_t offset : offsets)
	{
		if (offset == 0)
		{
			continue;
		}
		// Once the data has run out nothing more is added.
		if (!source.stream.good())
		{
			break;
		}
		source.Seek(offset);
		auto& animation = set.emplace_back();
		animation.header = {};
		source.Read(animation.header);
		const auto& header = animation.header;
		source.ReadList(animation.rotatedJointIndices, header.rotatedJointCount);
		source.ReadList(animation.translatedJointIndices, header.translatedJointCount);

		const uint64_t frameSize =
		    (uint64_t { header.rotatedJointCount } + uint64_t { header.translatedJointCount }) * sizeof(Vec3);
		const size_t frameCount = source.stream.good() ? source.Bounded(header.frameCount, frameSize) : 0;
		animation.keyframes.reserve(frameCount);
		for (size_t f = 0; f < frameCount && source.stream.good(); ++f)
		{
			auto& keyframe = animation.keyframes.emplace_back();
			source.ReadList(keyframe.eulerAngles, header.rotatedJointCount);
			source.ReadList(keyframe.translations, header.translatedJointCount);
		}
	}
}

// The segment's size, with the stream left where it was; 0 when it cannot seek.
uint64_t StreamSize(std::istream& stream)
{
	const auto position = stream.tellg();
	stream.seekg(0, std::ios_base::end);
	const auto end = static_cast<std::streamoff>(stream.tellg());
	stream.seekg(position);
	return end > 0 ? static_cast<uint64_t>(end) : 0;
}

bool IsLineEnd(int c)
{
	return c == '\n' || c == '\r';
}

// Reads up to the line end and takes it: LF, CR or CR LF.
std::string ReadLineText(std::istream& stream)
{
	std::string text;
	for (int c = stream.get(); c != std::char_traits<char>::eof(); c = stream.get())
	{
		if (c == '\r')
		{
			if (stream.peek() == '\n')
			{
				stream.get();
			}
			break;
		}
		if (c == '\n')
		{
			break;
		}
		text.push_back(static_cast<char>(c));
	}
	return text;
}

// An unsigned decimal after optional white space; false when there is none or it
// does not fit.
bool ReadVersion(std::istream& stream, uint32_t& version)
{
	stream >> std::ws;
	uint64_t value = 0;
	size_t digits = 0;
	for (int c = stream.peek(); c >= '0' && c <= '9'; c = stream.peek())
	{
		value = value * 10 + static_cast<uint64_t>(c - '0');
		if (value > std::numeric_limits<uint32_t>::max())
		{
			return false;
		}
		stream.get();
		++digits;
	}
	version = static_cast<uint32_t>(value);
	return digits != 0;
}

} // namespace

std::string_view ResultToStr(MorphResult result)
{
	const auto index = static_cast<size_t>(result);
	return index < std::size(kResultTexts) ? kResultTexts[index] : kResultTexts[0];
}

std::string_view NameView(const MorphName& name)
{
	return { name.data(), strnlen(name.data(), name.size()) };
}

size_t MorphSpec::AnimationCount() const
{
	size_t count = 0;
	for (const auto& category : categories)
	{
		count += category.animations.size();
	}
	return count;
}

std::string SpecFileName(const MorphHeader& header)
{
	return (header.unknown0x0 != 0 ? "ctrspec" : "hndspec") + std::to_string(header.specFileVersion) + ".txt";
}

MorphFile::MorphFile() = default;
MorphFile::~MorphFile() = default;

MorphResult MorphFile::Open(const std::filesystem::path& path, const std::filesystem::path& specDirectory)
{
	std::ifstream stream;
	if (!OpenRegularFile(stream, path))
	{
		return MorphResult::OpenFailed;
	}
	return ReadFile(stream, specDirectory);
}

MorphResult MorphFile::OpenFromBuffer(const std::vector<uint8_t>& buffer, const std::filesystem::path& specDirectory)
{
	imemstream stream(buffer.data(), buffer.size());
	return ReadFile(stream, specDirectory);
}

MorphResult MorphFile::ReadFile(std::istream& stream, const std::filesystem::path& specDirectory)
{
	stream.seekg(0, std::ios_base::end);
	if (stream.fail())
	{
		return MorphResult::FileTooSmall;
	}
	const auto end = static_cast<std::streamoff>(stream.tellg());
	stream.seekg(0, std::ios_base::beg);
	if (end < static_cast<std::streamoff>(sizeof(MorphHeader)) || stream.fail())
	{
		return MorphResult::FileTooSmall;
	}
	const Source source { stream, static_cast<uint64_t>(end) };

	source.Read(_header);
	if (const auto result = ReadSpecFile(specDirectory / SpecFileName(_header)); result != MorphResult::Success)
	{
		return result;
	}
	const size_t animationCount = _spec.AnimationCount();

	uint32_t nextTable = 0;
	const auto baseTable = ReadOffsetTable(source, animationCount, nextTable);
	ReadAnimations(source, baseTable, _baseAnimationSet);

	for (size_t slot = 0; slot < kVariantAnimationSetCount; ++slot)
	{
		if (_header.variantMeshNames[slot][0] == '\0')
		{
			continue;
		}
		source.Seek(nextTable);
		const auto table = ReadOffsetTable(source, animationCount, nextTable);
		ReadAnimations(source, table, _variantAnimationSets[slot]);
	}

	source.Seek(nextTable);
	source.Read(_hairBlockWord);
	source.Read(_hairGroupCount);
	const size_t groupCount = source.Bounded(_hairGroupCount, sizeof(HairGroupHeader));
	for (size_t g = 0; g < groupCount && stream.good(); ++g)
	{
		auto& group = _hairGroups.emplace_back();
		group.header = {};
		source.Read(group.header);
		source.ReadList(group.hairs, group.header.hairCount);
	}

	// Only the base table says which animations carry extra data.
	_extraData.assign(animationCount, {});
	for (size_t i = 0; i < animationCount; ++i)
	{
		if (baseTable[i] == 0)
		{
			continue;
		}
		uint32_t marker = 0;
		source.Read(marker);
		while (stream.good() && marker != 0)
		{
			ExtraDataSegment segment {};
			source.Read(segment);
			_extraData[i].push_back(segment);
			marker = 0;
			source.Read(marker);
		}
	}

	_loaded = true;
	return MorphResult::Success;
}

MorphResult MorphFile::ReadSpecFile(const std::filesystem::path& specPath)
{
	_spec = {};
	_spec.path = specPath;

	std::ifstream stream;
	if (!OpenRegularFile(stream, specPath, std::ios::in))
	{
		return MorphResult::SpecFileOpenFailed;
	}
	// A first token that is no number matches no version.
	if (!ReadVersion(stream, _spec.version) || _spec.version != _header.specFileVersion)
	{
		return MorphResult::SpecFileVersionMismatch;
	}
	stream >> std::ws;

	for (int kind = stream.get(); kind != std::char_traits<char>::eof(); kind = stream.get())
	{
		if (kind == 'E')
		{
			return MorphResult::Success;
		}
		// An empty line has a line end for its kind: skip it rather than take it
		// for an animation.
		if (IsLineEnd(kind))
		{
			if (kind == '\r' && stream.peek() == '\n')
			{
				stream.get();
			}
			continue;
		}
		auto text = ReadLineText(stream);
		if (kind == '=')
		{
			_spec.categories.push_back({ std::move(text), {} });
			continue;
		}
		if (_spec.categories.empty())
		{
			return MorphResult::SpecAnimationsBeforeCategories;
		}
		_spec.categories.back().animations.push_back({ std::move(text), static_cast<char>(kind) });
	}
	return MorphResult::Success;
}

void MorphFile::ReadAnimationSet(std::istream& stream, const std::vector<uint32_t>& offsets,
                                 std::vector<MorphAnimation>& set) const
{
	ReadAnimations(Source { stream, StreamSize(stream) }, offsets, set);
}

} // namespace velmorand::morph
