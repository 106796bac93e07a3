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

	// 16M empty global names (16 MB): each a string of its own and a variable once the
	// machine holds it, 640 MiB. Past what the game's account holds, refused at its
	// count before a name is made; the run goes on without its challenge.
	HostileLoad names;
	names.name = "ChallengeOfEmptyGlobalNames";
	names.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		image.globalCount = 16 << 20;
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0);
		auto bytes = image.Build();
		// The names, empty, after the count at byte 8.
		bytes.insert(bytes.begin() + 12, std::size_t { 16 } << 20, 0);
		const auto file = game / "Scripts" / "Quests" / "challenge.chl";
		WriteBytes(file, bytes);
		return file;
	};
	names.under = FileWatch::Event::ReadClosed;
	names.maxExtraKiB = 8 * 4 * 1024;
	// Refused for the account: the image is not said to be damaged.
	names.logHolds = { "challenge.chl could not be loaded: the count 16777216 at byte 8, in the global variable "
		               "names: it would build more than a game's files may (512 MiB",
		               "Script LandControlAll was not started" };
	names.logLacks = { "not a valid CVVM image" };
	rows.push_back(names);

	// 70,000 global names, more than a bound of the past let an image hold: loaded, and
	// the game's script started, as any image of that size.
	HostileLoad many;
	many.name = "ChallengeOfSeventyThousandGlobals";
	many.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		for (uint32_t i = 0; i < 70000; ++i)
		{
			image.globals.push_back("Global" + std::to_string(i));
		}
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0);
		return WriteChallenge(game, image);
	};
	many.under = FileWatch::Event::ReadClosed;
	many.maxExtraKiB = 16 * 1024;
	many.logLacks = { "could not be loaded", "Script LandControlAll was not started" };
	rows.push_back(many);

	// 2M local names, all empty, in the script the game starts (2 MB): read and
	// started, each name held once (32 bytes a name, 64 MB) and not again by the
	// machine; the task's locals are the machine's own (16 MB).
	HostileLoad locals;
	locals.name = "ChallengeOfEmptyLocalNames";
	locals.write = [](const std::filesystem::path& game)
	{
		CVVMImageBuilder image;
		image.Emit(Op(cvvm::Opcode::END));
		image.AddScript("LandControlAll", 0, std::vector<std::string>(std::size_t { 1 } << 21, ""));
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
