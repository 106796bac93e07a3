#include "Common/HeldText.h"

#include <algorithm>

namespace velmorand
{

void HeldText::Append(std::string_view text)
{
	if (text.empty())
	{
		return;
	}
	if (_blocks.empty() || (!_blocks.back().empty() && _blocks.back().size() + text.size() > BlockBytes))
	{
		// A record larger than a block is a block of its own.
		_blocks.emplace_back().reserve(std::max(BlockBytes, text.size()));
	}
	_blocks.back().append(text);
	_size += text.size();
}

std::string_view HeldText::Front() const
{
	return _blocks.empty() ? std::string_view() : std::string_view(_blocks.front()).substr(_taken);
}

void HeldText::Take(std::size_t count)
{
	count = std::min(count, Front().size());
	_taken += count;
	_size -= count;
	if (_blocks.empty() || _taken < _blocks.front().size())
	{
		return;
	}
	_taken = 0;
	// The last block is kept for what comes next, so that a log written as it comes
	// does not allocate for each record.
	if (_blocks.size() == 1)
	{
		_blocks.front().clear();
		return;
	}
	_blocks.pop_front();
}

void HeldText::Clear()
{
	_blocks.clear();
	_taken = 0;
	_size = 0;
}

std::size_t HeldText::Lines() const
{
	std::size_t lines = 0;
	for (std::size_t i = 0; i < _blocks.size(); ++i)
	{
		const std::string_view block = std::string_view(_blocks[i]).substr(i == 0 ? _taken : 0);
		lines += static_cast<std::size_t>(std::count(block.begin(), block.end(), '\n'));
	}
	return lines;
}

} // namespace velmorand
