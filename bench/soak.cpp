// The long soak: the seeded random user of testsupport::RunSoak for hours of
// emulated time, headless, session after session on the same drives.
//
//   bench_soak [HOURS [SEED]]     (default 4 hours, seed 1)
//
// Prints the wall time, the sessions, the user's actions, the resident
// memory at the start, after the first tenth and at the end, and every
// problem found. Exits 1 when there was one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/soak_user.h"

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 4.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (hours <= 0) {
    std::fprintf(stderr, "usage: bench_soak [HOURS [SEED]]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("quibsoak-" + std::to_string(seed) + "-" +
                                                     std::to_string(static_cast<long>(std::time(nullptr))));
  fs::create_directories(root);

  testsupport::SoakOptions o;
  o.seed = seed;
  o.seconds = hours * 3600;
  o.root = root.string();
  o.probeEvery = 60;
  o.log = [](const std::string& line) {
    std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
  };
  const long startRss = testsupport::ResidentBytes();
  std::printf("soak: %.2f h emulated, seed %llu, drives in %s\n", hours, static_cast<unsigned long long>(seed),
              root.string().c_str());
  const testsupport::SoakReport r = testsupport::RunSoak(o);

  auto mb = [](long bytes) { return static_cast<double>(bytes) / 1048576.0; };
  std::printf("\nemulated: %.0f s (%.2f h) in %.1f s wall: %.0fx real time\n", r.emulatedSeconds,
              r.emulatedSeconds / 3600, r.wallSeconds, r.wallSeconds > 0 ? r.emulatedSeconds / r.wallSeconds : 0);
  std::printf("sessions: %d (%d ended by quitting, %d at the prompt unplanned), probes late: %d\n", r.sessions, r.quits,
              r.offPlan, r.late);
  std::printf("input actions: %ld\n", r.actions);
  for (const auto& [what, n] : r.counts) std::printf("  %-20s %d\n", what.c_str(), n);
  if (!r.rss.empty()) {
    const auto& tenth = r.rss[r.rss.size() / 10];
    long peak = 0;
    for (const auto& s : r.rss) peak = std::max(peak, s.second);
    std::printf(
        "RSS: %.1f MB before, %.1f MB at the first probe, %.1f MB at %.0f s, %.1f MB at the end, %.1f MB peak\n",
        mb(startRss), mb(r.rss.front().second), mb(tenth.second), tenth.first, mb(r.rss.back().second), mb(peak));
  }
  // The memory over the run, in ten steps.
  for (size_t i = 0; i < r.rss.size(); i += std::max<size_t>(1, r.rss.size() / 10))
    std::printf("  RSS at %6.0f s: %.1f MB\n", r.rss[i].first, mb(r.rss[i].second));
  std::printf("end: sound RMS %.0f, FM keys down at %d of %d probes, changing at %d\n", r.endLevel, r.endKeysOn,
              r.endProbes, r.endKeyChanges);
  for (const auto& p : r.problems) std::printf("PROBLEM: %s\n", p.c_str());
  std::printf("%s\n", r.problems.empty() ? "no problems" : "problems found");
  std::error_code ec;
  fs::remove_all(root, ec);
  return r.problems.empty() ? 0 : 1;
}
