#include "e2e/HostileLoads.h"
#include "fixtures/CVVMImageBuilder.h"

#include <velmorand/cvvm/CVVMFile.h>

namespace velmorand::testing::e2e
{

namespace
{

std::filesystem::path WriteChallenge(const std::filesystem::path& game, const CVVMImageBuilder& image)
{
	const auto file = game / "Scripts" / "Quests" / "challenge.chl";
	WriteBytes(file, image.Build());
	return file;
}

} // namespace

std::vector<HostileLoad> ChallengeLoads()
{
	std::vector<HostileLoad> rows;

	// 4M empty global names (4 MB): each would be a string of its own, twice over once
	// the machine copied them, some 290 MB. Past what an image holds, refused at its count.
	HostileLoad names;
	names.name = "ChallengeOfEmptyGlobalNames";
	names.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		image.globals.assign(4u << 20, "");
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0);
		return WriteChallenge(game, image);
	};
	names.under = FileWatch::Event::ReadClosed;
	names.maxExtraKiB = 8 * 4 * 1024;
	names.logHolds = { "could not be loaded: not a valid CVVM image: the count 4194304 at byte 8, in the global "
		               "variable names, is more than the 65536 an image may hold",
		               "Script LandControlAll was not started" };
	rows.push_back(names);

	// The most local names an image may hold, all empty, in the script the game starts
	// (2 MB): read and started, each name held once (32 bytes a name, 64 MB) and not
	// again by the machine; the task's locals are the machine's own (16 MB).
	HostileLoad locals;
	locals.name = "ChallengeOfEmptyLocalNames";
	locals.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0, std::vector<std::string>(cvvm::MaxLocalNames, ""));
		return WriteChallenge(game, image);
	};
	locals.under = FileWatch::Event::ReadClosed;
	locals.maxExtraKiB = (64 + 16 + 16) * 1024;
	rows.push_back(locals);

	// 96 MiB of data section, and an auto-start list of 32,768 starts of a script of 127
	// locals (the most live locals the machine keeps, 32 MiB, and the tasks): the file's
	// bytes are let go before the machine takes the image and makes the tasks, so that
	// its peak is the bytes and the image's lists as they are read (192 MiB), not those
	// and the tasks on top (some 250 MiB as the game's peak shows it).
	HostileLoad held;
	held.name = "ChallengeBytesLetGoBeforeTheMachineTakesThem";
	held.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0);
		const auto started = image.AddScript("Started", 0, std::vector<std::string>(127, ""));
		image.autostart.assign(32768, started);
		image.data.assign(std::size_t { 96 } << 20, 0x5a);
		return WriteChallenge(game, image);
	};
	held.under = FileWatch::Event::ReadClosed;
	held.maxExtraKiB = 224 * 1024;
	rows.push_back(held);

	return rows;
}

} // namespace velmorand::testing::e2e
