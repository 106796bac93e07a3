#pragma once
// The table of native functions that compiled challenge scripts call. The natives
// are not built yet, so the table is empty.

#include <vector>
#include <velmorand/cvvm/NativeFunction.h>

namespace velmorand::chlapi
{

class CHLApi
{
public:
	CHLApi() = default;
	[[nodiscard]] const std::vector<cvvm::NativeFunction>& GetFunctions() const { return _functions; }

private:
	std::vector<cvvm::NativeFunction> _functions;
};

} // namespace velmorand::chlapi
