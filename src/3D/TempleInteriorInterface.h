#pragma once
// The temple interior, shown in place of the island while active.

namespace velmorand
{

class TempleInteriorInterface
{
public:
	virtual ~TempleInteriorInterface() = default;
	[[nodiscard]] virtual bool Active() const = 0;
	virtual void Activate() = 0;
	virtual void Deactivate() = 0;
};

} // namespace velmorand
