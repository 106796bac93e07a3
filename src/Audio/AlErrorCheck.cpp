/*
 * Turns the error OpenAL has stored into one line in the log. Reading it with alGetError also
 * clears it; until then OpenAL keeps the first error and records no later one, so a skipped check
 * pins an older failure on the next call that is checked.
 */
#include "Audio/AlErrorCheck.h"

#include "Common/Log.h"

#include <AL/al.h>
#include <fmt/format.h>

namespace velmorand::audio
{

std::string AlErrorText(int error)
{
	switch (error)
	{
	case AL_INVALID_NAME:
		return "AL_INVALID_NAME: a bad name (ID) was passed to an OpenAL function";
	case AL_INVALID_ENUM:
		return "AL_INVALID_ENUM: an invalid enum value was passed to an OpenAL function";
	case AL_INVALID_VALUE:
		return "AL_INVALID_VALUE: an invalid value was passed to an OpenAL function";
	case AL_INVALID_OPERATION:
		return "AL_INVALID_OPERATION: the requested operation is not valid";
	case AL_OUT_OF_MEMORY:
		return "AL_OUT_OF_MEMORY: the requested operation resulted in OpenAL running out of memory";
	default:
		// A code outside the five above is still reported, by its decimal number.
		return fmt::format("UNKNOWN AL ERROR: {}", error);
	}
}

bool AlErrorCheck(std::string call, std::string file, int line)
{
	const ALenum error = alGetError();
	if (error == AL_NO_ERROR)
	{
		return true;
	}
	SPDLOG_LOGGER_ERROR(Log("audio"), "OpenAL error: {} with call \"{}\" at file \"{}\" on line {}", AlErrorText(error),
	                    call, file, line);
	return false;
}

} // namespace velmorand::audio
