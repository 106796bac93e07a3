#pragma once
// The sky dome, blended by the time of day.

namespace velmorand
{

class SkyInterface
{
public:
	virtual ~SkyInterface() = default;
	// Hours, 0 to 24.
	virtual void SetTime(float time) = 0;
};

} // namespace velmorand
