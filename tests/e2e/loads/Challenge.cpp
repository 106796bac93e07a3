#include "e2e/HostileLoads.h"

namespace velmorand::testing::e2e
{

std::vector<HostileLoad> ChallengeLoads()
{
	return {};
}

} // namespace velmorand::testing::e2e
