/*
 * Changes case, cuts text and judges paths byte by byte. Both path helpers first bring the text to
 * one kind of slash or case, and LeavesDirectory decides by names alone: it follows no links and
 * needs no file to exist.
 */
#include "Common/StringUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace velmorand
{
namespace
{
char UpperByte(char c)
{
	// toupper is undefined for a negative value other than EOF, which a plain char above 127 may
	// be.
	return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char LowerByte(char c)
{
	return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

std::string Capitalize(std::string text)
{
	if (!text.empty())
	{
		text[0] = UpperByte(text[0]);
	}
	return text;
}

std::string ToLower(std::string text)
{
	std::transform(text.begin(), text.end(), text.begin(), LowerByte);
	return text;
}

std::string ExtractQuotedText(const std::string& text)
{
	const auto open = text.find('"');
	if (open == std::string::npos)
	{
		return text;
	}
	const auto close = text.find('"', open + 1);
	if (close == std::string::npos)
	{
		return text.substr(open + 1);
	}
	return text.substr(open + 1, close - open - 1);
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter)
{
	if (delimiter.empty())
	{
		throw std::invalid_argument("SplitString: empty delimiter");
	}
	std::vector<std::string> parts;
	std::size_t start = 0;
	for (auto found = text.find(delimiter); found != std::string::npos; found = text.find(delimiter, start))
	{
		parts.emplace_back(text.substr(start, found - start));
		start = found + delimiter.size();
	}
	// What follows the last delimiter: "a,,b" split at "," gives "a", "" and "b", and an empty
	// text one empty part.
	parts.emplace_back(text.substr(start));
	return parts;
}

std::filesystem::path NormalizeDataPath(const std::filesystem::path& path)
{
	static constexpr std::array<std::string_view, 3> Markers = { "\\Data\\", "\\Landscape\\", "\\Multi_Player\\" };
	std::string text = path.string();
	std::string upper = text;
	std::transform(upper.begin(), upper.end(), upper.begin(), UpperByte);
	for (const auto marker : Markers)
	{
		std::string upperMarker(marker);
		std::transform(upperMarker.begin(), upperMarker.end(), upperMarker.begin(), UpperByte);
		const auto found = upper.find(upperMarker);
		if (found != std::string::npos)
		{
			// The marker replaces as many bytes as it matched, so offsets found in the upper-cased
			// copy still fit the text for the next marker.
			text.replace(found, marker.size(), marker);
		}
	}
	std::replace(text.begin(), text.end(), '\\', '/');
	return { text };
}

bool LeavesDirectory(const std::filesystem::path& directory, const std::string& written)
{
	std::string text = written;
	std::replace(text.begin(), text.end(), '\\', '/');
	const std::filesystem::path path(text);
	// Off Windows, std::filesystem takes "C:/x" for a relative path, so the drive letter is looked
	// for by hand.
	const bool driveLetter =
	    text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 && text[1] == ':';
	if (path.has_root_path() || driveLetter)
	{
		return true;
	}
	auto root = std::filesystem::absolute(directory).lexically_normal();
	if (root.filename().empty())
	{
		// "/game/" ends in an empty component, which would match nothing in "/game/a" and put it
		// outside.
		root = root.parent_path(); // a trailing separator
	}
	const auto resolved = (root / path).lexically_normal();
	// Inside when the root's components all lead the resolved path.
	auto inner = resolved.begin();
	for (const auto& component : root)
	{
		// Whole components are compared: from "/game", "../game2/x" resolves to "/game2/x" and
		// leaves, though its text begins with "/game".
		if (inner == resolved.end() || *inner != component)
		{
			return true;
		}
		++inner;
	}
	return false;
}

} // namespace velmorand
