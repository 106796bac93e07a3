#pragma once
// Text written at its end and taken from its front, in blocks: taking a few bytes from
// the front or adding a record costs what those bytes cost, however much is held, and
// what is held takes no more memory than itself and one block.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmorand
{

class HeldText
{
public:
	void Append(std::string_view text);
	// The first bytes not taken yet, as much as one block holds; empty when nothing is.
	[[nodiscard]] std::string_view Front() const;
	// The first `count` bytes of Front are taken.
	void Take(std::size_t count);
	void Clear();

	[[nodiscard]] std::size_t Size() const { return _size; }
	[[nodiscard]] bool Empty() const { return _size == 0; }
	// The line ends among what is held.
	[[nodiscard]] std::size_t Lines() const;

	static constexpr std::size_t BlockBytes = 64 * 1024;

private:
	std::deque<std::string> _blocks;
	std::size_t _taken = 0; // of the first block
	std::size_t _size = 0;
};

} // namespace velmorand
