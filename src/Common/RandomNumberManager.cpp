/*
 * Hands out a thread_local generator, so the reference must stay on the calling thread.
 */
#include "Common/RandomNumberManager.h"

#include <ctime>

namespace velmorand
{

std::mt19937& RandomNumberManagerProduction::GetGenerator()
{
	thread_local std::mt19937 generator(
	    static_cast<std::mt19937::result_type>(static_cast<uint32_t>(std::time(nullptr))));
	return generator;
}

} // namespace velmorand
