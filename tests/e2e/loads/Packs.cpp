#include "e2e/HostileLoads.h"

namespace velmorand::testing::e2e
{

std::vector<HostileLoad> PackLoads()
{
	return {};
}

} // namespace velmorand::testing::e2e
