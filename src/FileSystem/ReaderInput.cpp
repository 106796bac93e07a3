/*
 * Joins the fixed failure text with the reason, and keeps the bare reason for Reason().
 */
#include "FileSystem/ReaderInput.h"

#include <velmorand/FileInput.h>

namespace velmorand::filesystem
{

OpenFailure::OpenFailure(const std::string& reason)
    : std::runtime_error(WithReason(OpenFailedText, reason)), _reason(reason)
{
}

} // namespace velmorand::filesystem
