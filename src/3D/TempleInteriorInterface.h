#pragma once
// The temple interior, shown in place of the island while active.

#include <glm/vec3.hpp>

namespace velmorand
{

class TempleInteriorInterface
{
public:
	virtual ~TempleInteriorInterface() = default;
	[[nodiscard]] virtual bool Active() const = 0;
	[[nodiscard]] virtual glm::vec3 GetPosition() const = 0;
	// Creates the rooms and glows, hides island and water and moves the camera inside.
	virtual void Activate() = 0;
	// Undoes Activate and puts the camera back where it was.
	virtual void Deactivate() = 0;
};

} // namespace velmorand
