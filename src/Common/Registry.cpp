/*
 * Reads one string value in two calls, the first for its size and the second for its text.
 */
#include "Common/Registry.h"

#ifdef _WIN32
#include <vector>
#include <windows.h>
#endif

namespace velmorand
{

std::optional<std::string> ReadGameDirRegistryValue()
{
#ifdef _WIN32
	constexpr auto* key = "SOFTWARE\\Corvalis Studios Ltd\\Halvenmoor";
	DWORD size = 0;
	if (RegGetValueA(HKEY_CURRENT_USER, key, "GameDir", RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS)
	{
		return std::nullopt;
	}
	// One zeroed byte past the reported size, so the text below ends within the buffer.
	std::vector<char> buffer(size + 1, '\0');
	RegGetValueA(HKEY_CURRENT_USER, key, "GameDir", RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
	return std::string(buffer.data());
#else
	return std::nullopt;
#endif
}

} // namespace velmorand
