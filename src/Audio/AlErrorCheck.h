#pragma once
// OpenAL reports errors only when asked. Every call the player makes is followed by
// this check, which names the failing call, its file and line in plain words.

#include <string>

namespace velmorand::audio
{

// The plain-words text of an OpenAL error code.
std::string AlErrorText(int error);

// Reads alGetError; logs any error on "audio" with the call text, file and line.
// True when there was none.
bool AlErrorCheck(std::string call, std::string file, int line);

} // namespace velmorand::audio
