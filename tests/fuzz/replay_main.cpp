// The fuzz targets in the ordinary test builds: a target's
// LLVMFuzzerTestOneInput run once on every input kept for it, so that a
// target that no longer compiles, or an input that starts failing a check,
// is caught by every test run and not only by `make fuzz`.
//
//   NAME_replay [--shard K/N] CORPUS [CRASHES...]
//
// Every file of each folder is run, in name order (a folder not there holds
// nothing); with --shard, only every Nth from the Kth (0-based), so that a
// large corpus replays in parallel tests. The corpus must hold inputs: a
// replay that ran none fails.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

size_t ReplayFolder(const fs::path& dir, size_t shard, size_t shards) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  size_t replayed = 0;
  for (size_t i = shard; i < files.size(); i += shards, ++replayed) {
    const fs::path& f = files[i];
    // Named before it runs: a failed check aborts, and this is the input.
    std::printf("%s\n", f.string().c_str());
    std::fflush(stdout);
    std::ifstream in(f, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  return replayed;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  size_t shard = 0, shards = 1;
  if (argc > 2 && std::string(argv[1]) == "--shard") {
    if (std::sscanf(argv[2], "%zu/%zu", &shard, &shards) != 2 || shards == 0 || shard >= shards) shards = 0;
    first = 3;
  }
  if (argc <= first || shards == 0) {
    std::fprintf(stderr, "usage: %s [--shard K/N] CORPUS [CRASHES...]\n", argv[0]);
    return 2;
  }
  const size_t corpus = ReplayFolder(argv[first], shard, shards);
  size_t others = 0;
  for (int i = first + 1; i < argc; ++i) others += ReplayFolder(argv[i], shard, shards);
  std::printf("replayed %zu inputs of the corpus and %zu kept crash inputs\n", corpus, others);
  if (corpus == 0) {
    std::fprintf(stderr, "%s holds no inputs\n", argv[first]);
    return 1;
  }
  return 0;
}
