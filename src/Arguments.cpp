#include "Arguments.h"

#include "Common/Log.h"
#include "Common/Registry.h"
#include "Common/StringUtils.h"
#include "OutputPaths.h"

#include <algorithm>
#include <array>
#include <cxxopts.hpp>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <velmorand/FileKind.h>
#include <velmorand/cli/RepeatedOption.h>

namespace velmorand
{
namespace
{
const std::map<std::string, rhi::RendererType>& RendererNames()
{
	static const std::map<std::string, rhi::RendererType> names = {
		{ "OpenGL", rhi::RendererType::OpenGL },
		{ "OpenGLES", rhi::RendererType::OpenGLES },
		{ "Vulkan", rhi::RendererType::Vulkan },
		{ "Direct3D11", rhi::RendererType::Direct3D11 },
		{ "Direct3D12", rhi::RendererType::Direct3D12 },
		{ "Metal", rhi::RendererType::Metal },
		{ "Gnm", rhi::RendererType::Gnm },
		{ "Nvn", rhi::RendererType::Nvn },
		{ "Noop", rhi::RendererType::Noop },
	};
	return names;
}

const std::map<std::string, windowing::DisplayMode>& DisplayModeNames()
{
	static const std::map<std::string, windowing::DisplayMode> names = {
		{ "windowed", windowing::DisplayMode::Windowed },
		{ "fullscreen", windowing::DisplayMode::Fullscreen },
		{ "borderless", windowing::DisplayMode::Borderless },
	};
	return names;
}

// "A, B, C": the names a map accepts, in its order.
template <typename Map> std::string NameList(const Map& names)
{
	std::string list;
	for (const auto& [name, value] : names)
	{
		list += list.empty() ? "" : ", ";
		list += name;
	}
	return list;
}

// A value outside an option's names: the option and what it takes, since the
// options library's own message would call the value an unknown option.
cxxopts::exceptions::parsing NotAccepted(const std::string& option, const std::string& value,
                                         const std::string& accepted)
{
	return cxxopts::exceptions::parsing("Option " + cxxopts::LQUOTE + option + cxxopts::RQUOTE + " does not accept " +
	                                    cxxopts::LQUOTE + value + cxxopts::RQUOTE + " (accepted: " + accepted + ")");
}

// The logging library's own level names, as the help lists them; its short forms
// "warn" and "err" are taken too. Its conversion gives "off" for any other word, which
// would switch the log off without a word.
std::optional<spdlog::level::level_enum> LogLevel(const std::string& word)
{
	const auto level = spdlog::level::from_str(word);
	if (level == spdlog::level::off && word != "off")
	{
		return std::nullopt;
	}
	return level;
}

std::string LevelList()
{
	std::string list;
	for (int level = spdlog::level::trace; level < spdlog::level::n_levels; ++level)
	{
		list += list.empty() ? "" : ", ";
		const auto name = spdlog::level::to_string_view(static_cast<spdlog::level::level_enum>(level));
		list.append(name.data(), name.size());
	}
	return list;
}

std::string LoggerList()
{
	std::string list;
	for (const auto name : LoggerNames)
	{
		list += list.empty() ? "" : ", ";
		list += name;
	}
	return list;
}

std::string LogLevelHelp()
{
	return "Level (" + LevelList() + ") of logging per subsystem (all, " + LoggerList() + ").";
}

std::string Quoted(const std::string& text)
{
	return cxxopts::LQUOTE + text + cxxopts::RQUOTE;
}

// A value the option cannot take, and why.
cxxopts::exceptions::parsing Refused(const std::string& option, const std::string& value, const std::string& reason)
{
	return cxxopts::exceptions::parsing("Option " + Quoted(option) + " does not accept " + Quoted(value) + ": " +
	                                    reason);
}

// Why a screenshot could not be saved at the path, found before the run rather than
// at its frame: empty when it can. The writer takes PNG names in any case.
std::string ScreenshotPathProblem(const std::string& text)
{
	const std::filesystem::path path(text);
	if (path.filename().empty())
	{
		return "it has no file name";
	}
	std::error_code error;
	if (std::filesystem::is_directory(path, error))
	{
		return text + " is a directory";
	}
	// A FIFO would block the game in its open at the screenshot's frame.
	if (const auto kind = SpecialFileKind(path); !kind.empty())
	{
		return text + " is " + kind + ", not a regular file";
	}
	if (ToLower(path.extension().string()) != ".png")
	{
		return "a screenshot is saved as a PNG file, whose name ends in .png";
	}
	const auto folder = path.parent_path();
	if (folder.empty())
	{
		return {};
	}
	const auto status = std::filesystem::status(folder, error);
	if (!std::filesystem::status_known(status))
	{
		return "its folder " + folder.string() + " cannot be examined: " + error.message();
	}
	if (!std::filesystem::exists(status))
	{
		return "its folder " + folder.string() + " does not exist";
	}
	if (!std::filesystem::is_directory(status))
	{
		return "its folder " + folder.string() + " is not a directory";
	}
	return {};
}

// The log is appended to and the screenshot replaces its file: neither may land on a
// file the game reads, nor on the other. Found here, before the log is opened.
void RefuseOutputsOnGameFiles(const Arguments& args)
{
	const bool logToFile = LogsToFile(args.logFile);
	if (logToFile)
	{
		if (const auto problem = GameFileProblem(args.logFile, args.gamePath, args.startLevel); !problem.empty())
		{
			throw Refused("log-file", args.logFile, problem);
		}
	}
	if (!args.requestScreenshot)
	{
		return;
	}
	const auto& screenshot = args.requestScreenshot->second;
	if (const auto problem = ScreenshotOutputProblem(screenshot, args.gamePath, args.startLevel,
	                                                 logToFile ? args.logFile : std::string());
	    !problem.empty())
	{
		throw Refused("screenshot-path", screenshot.string(), problem);
	}
}
} // namespace

void PrintBanner()
{
	static_assert(3 + 9 + 3 + k_ProgramDescription.size() + 3 == 78, "the banner line is 78 characters wide");
	// Made without memory: an allocation may already fail.
	static constexpr auto rule = []
	{
		std::array<char, 78> line {};
		line.fill('=');
		return line;
	}();
	const std::string_view ruleText(rule.data(), rule.size());
	std::cout << ruleText << '\n' << "   velmorand - " << k_ProgramDescription << "   \n" << ruleText << "\n\n";
	std::cout.flush();
}

bool LogsToFile(const std::string& logFile)
{
	return !logFile.empty() && logFile != "stdout";
}

bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	cxxopts::Options options("velmorand", std::string(k_ProgramDescription));
	const std::string logLevelHelp = LogLevelHelp();
	// Path-valued options are strings: cxxopts reads a path with >>, which stops at a space.
	options.add_options()                        //
	    ("h,help", "Display this help message.") //
	    ("g,game-path", "Path to the Data/ and Scripts/ directories of the original Halvenmoor game. (Required)",
	     cxxopts::value<std::string>())                                                                     //
	    ("W,width", "Window resolution in the x axis.", cxxopts::value<uint16_t>()->default_value("1280"))  //
	    ("H,height", "Window resolution in the y axis.", cxxopts::value<uint16_t>()->default_value("1024")) //
	    ("u,ui-scale", "Scaling of the GUI", cxxopts::value<float>()->default_value("1.0"))                 //
	    ("s,start-level", "Level that is loaded at start-up",
	     cxxopts::value<std::string>()->default_value("Land1.txt"))  //
	    ("V,vsync", "Enable Vertical Sync.", cxxopts::value<bool>()) //
	    ("m,window-mode", "Which mode to run window: " + NameList(DisplayModeNames()) + ".",
	     cxxopts::value<std::string>()->default_value("windowed")) //
	    ("b,backend-type",
	     "Which backend to use for rendering: " + NameList(RendererNames()) +
	         "; every one but Noop draws with OpenGL here. Noop opens no window and runs one frame, whatever -n "
	         "says.",
	     cxxopts::value<std::string>()->default_value("Vulkan")) //
	    ("n,num-frames-to-simulate", "Number of frames to simulate before quitting; 0 runs until quit.",
	     cxxopts::value<uint32_t>()->default_value("0")) //
	    ("l,log-file", "Output file for logs, 'stdout'/'logcat' for terminal output.",
	     cxxopts::value<std::string>()->default_value("velmorand.log"))                                       //
	    ("L,log-level", logLevelHelp, cxxopts::value<std::vector<std::string>>()->default_value("all=debug")) //
	    ("screenshot-frame", "Request a screenshot of the backbuffer at a certain frame number.",
	     cxxopts::value<uint32_t>()) //
	    ("screenshot-path", "Where the screenshot of --screenshot-frame is saved, as a PNG file.",
	     cxxopts::value<std::string>()->default_value("screenshot.png"));

	try
	{
		const auto result = options.parse(argc, argv);
		if (result["help"].as<bool>())
		{
			PrintBanner();
			std::cout << options.help() << std::endl;
			exitCode = 0;
			return false;
		}
		// `-g /nope -g game` would play the last one and never say so.
		if (const auto repeated = cli::RepeatedOption(options, result))
		{
			throw cxxopts::exceptions::parsing(*repeated);
		}

		// A word that no option takes (a level named without -s) would be dropped unseen.
		if (const auto& extra = result.unmatched(); !extra.empty())
		{
			std::string words;
			for (const auto& word : extra)
			{
				words += (words.empty() ? "" : ", ") + Quoted(word);
			}
			throw cxxopts::exceptions::parsing((extra.size() == 1 ? "Unexpected argument " : "Unexpected arguments ") +
			                                   words + ": no option takes " + (extra.size() == 1 ? "it" : "them"));
		}

		const auto rendererName = result["backend-type"].as<std::string>();
		const auto renderer = RendererNames().find(rendererName);
		if (renderer == RendererNames().end())
		{
			throw NotAccepted("backend-type", rendererName, NameList(RendererNames()));
		}
		const auto rendererType = renderer->second;

		const auto windowModeName = result["window-mode"].as<std::string>();
		const auto displayMode = DisplayModeNames().find(windowModeName);
		if (displayMode == DisplayModeNames().end())
		{
			throw NotAccepted("window-mode", windowModeName, NameList(DisplayModeNames()));
		}

		// A scale of zero or below would collapse or mirror the GUI.
		const auto guiScale = result["ui-scale"].as<float>();
		if (!(guiScale > 0.0f))
		{
			throw NotAccepted("ui-scale", fmt::format("{}", guiScale), "a number above 0");
		}

		std::map<std::string, spdlog::level::level_enum> levels = { { "all", spdlog::level::debug } };
		std::set<std::string> unknownKeys;
		for (const auto& value : result["log-level"].as<std::vector<std::string>>())
		{
			const auto equals = value.find('=');
			const auto key = equals == std::string::npos ? std::string("all") : value.substr(0, equals);
			const auto level = LogLevel(equals == std::string::npos ? value : value.substr(equals + 1));
			if (!level)
			{
				throw NotAccepted("log-level", value, LevelList());
			}
			levels[key] = *level;
			const bool known =
			    key == "all" || std::find(LoggerNames.begin(), LoggerNames.end(), key) != LoggerNames.end();
			if (!known && unknownKeys.insert(key).second)
			{
				// Accepted and without effect, since no logger takes it; said once, so that a
				// mistyped name does not go unnoticed.
				std::cerr << "Option " << Quoted("log-level") << ": no logger is named " << Quoted(key) << ", so "
				          << Quoted(value) << " changes nothing (loggers: " << LoggerList() << ")" << std::endl;
			}
		}
		for (std::size_t i = 0; i < LoggerNames.size(); ++i)
		{
			const auto own = levels.find(std::string(LoggerNames[i]));
			args.logLevels[i] = own != levels.end() ? own->second : levels["all"];
		}

		args.executablePath = argc > 0 ? argv[0] : "";

		if (result.count("game-path") > 0)
		{
			args.gamePath = result["game-path"].as<std::string>();
		}
		else if (const auto registryValue = ReadGameDirRegistryValue())
		{
			args.gamePath = *registryValue;
		}
		else
		{
#ifdef _WIN32
			throw cxxopts::exceptions::option_has_no_value("game-path");
#endif
			// Without a registry the path stays empty and start-up reports it missing.
		}

		if (result.count("screenshot-path") > 0 && result.count("screenshot-frame") == 0)
		{
			throw cxxopts::exceptions::parsing("Option " + Quoted("screenshot-path") + " has nothing to save without " +
			                                   Quoted("screenshot-frame"));
		}
		if (result.count("screenshot-frame") > 0)
		{
			const auto pathText = result["screenshot-path"].as<std::string>();
			if (const auto problem = ScreenshotPathProblem(pathText); !problem.empty())
			{
				throw Refused("screenshot-path", pathText, problem);
			}
			args.requestScreenshot =
			    std::make_pair(result["screenshot-frame"].as<uint32_t>(), std::filesystem::path(pathText));
		}
		else
		{
			args.requestScreenshot.reset();
		}

		args.windowWidth = result["width"].as<uint16_t>();
		args.windowHeight = result["height"].as<uint16_t>();
		args.guiScale = guiScale;
		args.vsync = result["vsync"].as<bool>();
		args.displayMode = displayMode->second;
		args.rendererType = rendererType;
		args.numFramesToSimulate = result["num-frames-to-simulate"].as<uint32_t>();
		args.logFile = result["log-file"].as<std::string>();
		args.startLevel = result["start-level"].as<std::string>();
		RefuseOutputsOnGameFiles(args);
	}
	catch (const cxxopts::exceptions::parsing& error)
	{
		std::cerr << error.what() << std::endl;
		std::cerr << options.help() << std::endl;
		exitCode = 1;
		return false;
	}
	// No option names it, so the help would not help.
	if (const auto problem = StandardOutputProblem(args.gamePath, args.startLevel); !problem.empty())
	{
		std::cerr << problem << std::endl;
		exitCode = 1;
		return false;
	}
	return true;
}

} // namespace velmorand
