// Runs every file below the folders (or the files) named on the command line through
// the fuzz target once, so the seed corpus is replayed as an ordinary test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
	size_t count = 0;
	for (int i = 1; i < argc; ++i)
	{
		std::vector<std::filesystem::path> files;
		if (std::filesystem::is_directory(argv[i]))
		{
			for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i]))
			{
				if (entry.is_regular_file())
					files.push_back(entry.path());
			}
		}
		else
		{
			files.emplace_back(argv[i]);
		}
		for (const auto& path : files)
		{
			std::ifstream in(path, std::ios::binary);
			std::vector<uint8_t> bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
			LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
			++count;
		}
	}
	std::printf("replayed %zu inputs\n", count);
	// An empty corpus proves nothing: count it as a failure.
	return count > 0 ? 0 : 1;
}
