#pragma once
// A sink in front of another: what it lets through goes to the sink behind it, which
// keeps the pattern, the formatter and the flushes. The sinks that count repeated
// lines stand in front of the log's own sink this way.

#include <memory>
#include <spdlog/sinks/sink.h>
#include <string>
#include <utility>

namespace velmorand
{

class ForwardingSink : public spdlog::sinks::sink
{
public:
	explicit ForwardingSink(spdlog::sink_ptr next) : _next(std::move(next)) {}

	void flush() override { _next->flush(); }
	void set_pattern(const std::string& pattern) override { _next->set_pattern(pattern); }
	void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override
	{
		_next->set_formatter(std::move(formatter));
	}

protected:
	// Writes the record behind this sink.
	void Forward(const spdlog::details::log_msg& msg) { _next->log(msg); }

private:
	spdlog::sink_ptr _next;
};

} // namespace velmorand
