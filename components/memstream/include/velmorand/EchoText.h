#pragma once
// Data text quoted back in a message: control bytes shown escaped, so a NUL or an
// escape sequence cannot cut or colour the line, and a long text cut to its start
// with its length, so one bad name cannot grow a message to megabytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmorand
{

inline constexpr std::size_t k_EchoLength = 64;
// Paths keep their full length up to what the platform can open.
inline constexpr std::size_t k_EchoPathLength = 4096;

inline std::string EchoText(std::string_view text, std::size_t keep = k_EchoLength)
{
	static constexpr char k_Hex[] = "0123456789abcdef";
	std::string echo;
	const std::string_view kept = text.substr(0, keep);
	echo.reserve(kept.size() + 24);
	for (const char c : kept)
	{
		const auto byte = static_cast<unsigned char>(c);
		switch (byte)
		{
		case 0:
			echo += "\\0";
			break;
		case '\t':
			echo += "\\t";
			break;
		case '\n':
			echo += "\\n";
			break;
		case '\r':
			echo += "\\r";
			break;
		default:
			if (byte < 0x20 || byte == 0x7f)
			{
				echo += "\\x";
				echo += k_Hex[byte >> 4];
				echo += k_Hex[byte & 0xf];
			}
			else
			{
				echo += c;
			}
		}
	}
	if (kept.size() < text.size())
	{
		echo += "... (" + std::to_string(text.size()) + " bytes)";
	}
	return echo;
}

} // namespace velmorand
