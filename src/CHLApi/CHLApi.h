#pragma once
// The table of native functions that compiled challenge scripts call by row number
// with SYS. Built once, complete, by the constructor; the machine keeps a reference
// to the rows, so they never move or change afterwards.

#include <vector>
#include <velmorand/cvvm/NativeFunction.h>

namespace velmorand::chlapi
{

class CHLApi
{
public:
	static constexpr size_t NativeCount = 464;

	CHLApi();
	CHLApi(const CHLApi&) = delete;
	CHLApi& operator=(const CHLApi&) = delete;

	[[nodiscard]] const std::vector<cvvm::NativeFunction>& GetFunctions() const { return _functions; }

private:
	void RegisterNativesPart1(); // rows 0 to 107
	void RegisterNativesPart2(); // rows 108 to 199
	void RegisterNativesPart3(); // rows 200 to 299
	void RegisterNativesPart4(); // rows 300 to 399
	void RegisterNativesPart5(); // rows 400 to 463

	std::vector<cvvm::NativeFunction> _functions;
};

} // namespace velmorand::chlapi
