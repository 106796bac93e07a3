// The command line of y3dinspect: the read views, write and extract, with the
// tools' help and exit-code rules.

#include "Arguments.h"
#include "velmorand/tools/Options.h"

#include <string>
#include <vector>

namespace velmorand::y3dinspect
{

// Declares the options, then leaves the parsing to ParseSubcommands, which fills args.mode and the
// file set of the subcommand named; the other sets stay as they were. A false return is no sign of
// failure by itself: --help also ends here, with exitCode Success. args may be half filled then,
// since a conversion sets the mode before its files are checked.
bool ParseArguments(int argc, char** argv, Arguments& args, int& exitCode)
{
	namespace tools = velmorand::tools;
	using Paths = std::vector<std::string>;
	cxxopts::Options options("y3dinspect", "Inspect and extract files from Corvalis Y3D files.");

	tools::AddHelpAndSubcommand(options, "[read|write|extract] [OPTION...]");
	// The views table below finds these options by their long names, so a name changed here must
	// change there too; an option without a row there would parse but never select a view.
	options.add_options("read")                                                          //
	    ("H,header", "Print Header Contents.", cxxopts::value<Paths>())                  //
	    ("m,mesh-header", "Print Mesh Headers.", cxxopts::value<Paths>())                //
	    ("s,skins", "Print Skins.", cxxopts::value<Paths>())                             //
	    ("p,extra-points", "Print Extra Points.", cxxopts::value<Paths>())               //
	    ("P,primitive-header", "Print Primitive Headers.", cxxopts::value<Paths>())      //
	    ("b,bones", "Print Bones.", cxxopts::value<Paths>())                             //
	    ("V,vertices", "Print Vertices.", cxxopts::value<Paths>())                       //
	    ("I,indices", "Print Indices.", cxxopts::value<Paths>())                         //
	    ("L,look-up-tables", "Print Look Up Table Data.", cxxopts::value<Paths>())       //
	    ("B,vertex-blend-values", "Print Vertex Blend Values.", cxxopts::value<Paths>()) //
	    ("u,uv2-data", "Print UV2 Data.", cxxopts::value<Paths>())                       //
	    ("f,footprint-data", "Print Footprint Data.", cxxopts::value<Paths>())           //
	    ("n,name-data", "Print Name Data.", cxxopts::value<Paths>())                     //
	    ("extra-metrics", "Print Extra Metrics.", cxxopts::value<Paths>())               //
	    ;
	// Both conversions share these two options. The parser does not enforce "required", as read
	// runs without them; the check comes once write or extract is chosen.
	options.add_options("write/extract from and to glTF format")                  //
	    ("o,output", "Output file (required).", cxxopts::value<std::string>())    //
	    ("i,input-mesh", "Input file (required).", cxxopts::value<std::string>()) //
	    ;

	// footprint-data is tested before uv2-data.
	constexpr tools::OptionChoice<Arguments::Mode> views[] = {
		{ "header", Arguments::Mode::Header },
		{ "mesh-header", Arguments::Mode::MeshHeaders },
		{ "skins", Arguments::Mode::Skins },
		{ "extra-points", Arguments::Mode::ExtraPoints },
		{ "primitive-header", Arguments::Mode::PrimitiveHeaders },
		{ "bones", Arguments::Mode::Bones },
		{ "vertices", Arguments::Mode::Vertices },
		{ "indices", Arguments::Mode::Indices },
		{ "look-up-tables", Arguments::Mode::LookUpTables },
		{ "vertex-blend-values", Arguments::Mode::VertexBlendValues },
		{ "footprint-data", Arguments::Mode::Footprint },
		{ "uv2-data", Arguments::Mode::UV2Data },
		{ "name-data", Arguments::Mode::NameData },
		{ "extra-metrics", Arguments::Mode::ExtraMetrics },
	};
	// The conversions hold references to options, args.mode and their file sets, which works
	// because they are run before this call returns. Only the first view in table order is read:
	// `read -u a -f b` gives Mode::Footprint with b alone, and a is ignored.
	return tools::ParseSubcommands(options, argc, argv, views, args.mode, args.read.filenames,
	                               tools::WriteAndExtract(options, "input-mesh", args.mode, Arguments::Mode::Write,
	                                                      Arguments::Mode::Extract, args.write, args.extract),
	                               exitCode);
}

} // namespace velmorand::y3dinspect
