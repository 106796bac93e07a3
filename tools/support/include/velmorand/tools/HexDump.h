#pragma once
// The hex dump of the inspection tools: sixteen bytes a row under a column
// heading; on a terminal, zero bytes faint and the others bold (ANSI attributes).

#include <cstddef>
#include <cstdint>

namespace velmorand::tools
{

// Prints the dump on standard output; returns 0.
int PrintRawBytes(const uint8_t* data, size_t size);

} // namespace velmorand::tools
