// Text in a glTF document's extras: the UTF-8 check and base64 both ways.

#include "ExtrasText.h"

#include <algorithm>
#include <optional>
#include <string>

namespace velmorand::y3dinspect
{

namespace
{

// Stores byte strings in a JSON object and reads them back. On the way in, IsPlainUtf8 picks the
// form: text that passes is stored as it is, the rest goes through Base64Encode and gets a second
// entry naming the encoding. ExtrasText looks for that second entry to choose between Base64Decode
// and the plain string, so writer and reader must agree on its suffix and value.
bool IsPlainUtf8(const std::string& text)
{
	size_t i = 0;
	while (i < text.size())
	{
		const auto c = static_cast<uint8_t>(text[i]);
		size_t extra = 0;
		uint32_t code = 0;
		if (c == 0)
		{
			return false;
		}
		if (c < 0x80)
		{
			++i;
			continue;
		}
		if ((c & 0xE0) == 0xC0)
		{
			extra = 1;
			code = c & 0x1Fu;
		}
		else if ((c & 0xF0) == 0xE0)
		{
			extra = 2;
			code = c & 0x0Fu;
		}
		else if ((c & 0xF8) == 0xF0)
		{
			extra = 3;
			code = c & 0x07u;
		}
		else
		{
			return false;
		}
		if (i + extra >= text.size())
		{
			return false;
		}
		for (size_t k = 1; k <= extra; ++k)
		{
			const auto next = static_cast<uint8_t>(text[i + k]);
			if ((next & 0xC0) != 0x80)
			{
				return false;
			}
			code = (code << 6) | (next & 0x3Fu);
		}
		// Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
		constexpr uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
		// The minimum depends on the sequence length: the two bytes C0 80 decode to 0, below 0x80,
		// and are refused.
		if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
		{
			return false;
		}
		i += extra + 1;
	}
	return true;
}

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& bytes)
{
	std::string text;
	text.reserve((bytes.size() + 2) / 3 * 4);
	for (size_t i = 0; i < bytes.size(); i += 3)
	{
		const size_t n = std::min<size_t>(3, bytes.size() - i);
		uint32_t group = 0;
		for (size_t k = 0; k < 3; ++k)
		{
			group = (group << 8) | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
		}
		for (size_t k = 0; k < 4; ++k)
		{
			// A lone byte 0x4D gives group 0x4D0000 and n = 1: the sextets 19 and 16 become T and
			// Q, and two padding signs complete TQ==.
			text += k <= n ? Base64Alphabet[(group >> (18 - 6 * k)) & 0x3Fu] : '=';
		}
	}
	return text;
}

std::optional<std::string> Base64Decode(const std::string& text)
{
	if (text.size() % 4 != 0)
	{
		return std::nullopt;
	}
	std::string bytes;
	for (size_t i = 0; i < text.size(); i += 4)
	{
		uint32_t group = 0;
		size_t padding = 0;
		for (size_t k = 0; k < 4; ++k)
		{
			const char c = text[i + k];
			uint32_t value = 0;
			// Padding counts only in the last two places of the last group. The next test needs
			// its NUL check because strchr also finds the alphabet's terminator, and padding == 0
			// refuses a letter after a padding sign, as in TQ=A.
			if (c == '=' && i + 4 == text.size() && k >= 2)
			{
				++padding;
			}
			else if (const char* p = std::strchr(Base64Alphabet, c); p != nullptr && c != '\0' && padding == 0)
			{
				value = static_cast<uint32_t>(p - Base64Alphabet);
			}
			else
			{
				return std::nullopt;
			}
			group = (group << 6) | value;
		}
		// Each padding sign drops one byte from the end, so TQ== yields just 0x4D.
		for (size_t k = 0; k < 3 - padding; ++k)
		{
			bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFFu);
		}
	}
	return bytes;
}

} // namespace

void AddExtrasText(tinygltf::Value::Object& extras, const std::string& key, const std::string& bytes)
{
	if (IsPlainUtf8(bytes))
	{
		extras[key] = tinygltf::Value(bytes);
	}
	else
	{
		extras[key] = tinygltf::Value(Base64Encode(bytes));
		extras[key + "Encoding"] = tinygltf::Value(std::string("base64"));
	}
}

std::optional<std::string> ExtrasText(const tinygltf::Value& extras, const std::string& key)
{
	if (!extras.IsObject() || !extras.Has(key))
	{
		// Absent text reads as an empty string, which keeps it distinct from the nullopt of a
		// malformed entry.
		return std::string();
	}
	const auto& value = extras.Get(key);
	if (!value.IsString())
	{
		return std::nullopt;
	}
	const auto encoding = key + "Encoding";
	if (extras.Has(encoding))
	{
		const auto& kind = extras.Get(encoding);
		if (!kind.IsString() || kind.Get<std::string>() != "base64")
		{
			return std::nullopt;
		}
		return Base64Decode(value.Get<std::string>());
	}
	return value.Get<std::string>();
}

} // namespace velmorand::y3dinspect
