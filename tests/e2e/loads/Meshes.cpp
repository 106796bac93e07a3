#include "e2e/HostileLoads.h"

namespace velmorand::testing::e2e
{

std::vector<HostileLoad> MeshLoads()
{
	return {};
}

} // namespace velmorand::testing::e2e
