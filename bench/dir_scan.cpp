// How long the main loop's scan of a large MOD directory takes: count, list
// (with the 8.3 aliases of long host names), cut and sort the names and draw
// the first page, on a headless machine; next to what the file system itself
// costs for the same folder, measured in the same run: a bare readdir loop
// with an fstatat of every entry (the least any listing of names, sizes and
// dates can do), and `ls -f`. The scan and the bare loop are timed by the
// CPU time of the thread that runs them (best of five, interleaved); `ls -f`
// by the wall clock around popen.
//
//   bench_dir_scan [N ...]     (default: 1000 10000 100000)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/scan.h"
#include "dosio/dosfiles.h"
#include "flow/state.h"
#include "mainscreen/events.h"
#include "mainscreen/layout.h"
#include "pc/machine.h"
#include "toolkit/buttons.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time of this thread, in ms: the scan and the bare loop do all
// their work (in the program and in the kernel) on the calling thread, and
// on a shared machine its CPU time varies far less than the wall clock.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// N files with long mixed-case names, so every one needs an alias.
void MakeFolder(const fs::path& dir, int n) {
  fs::create_directories(dir);
  static const char* words[] = {"Acid", "Blue", "Chip", "Dance", "Echo", "Funk", "Groove", "House"};
  for (int i = 0; i < n; ++i) {
    char name[96];
    snprintf(name, sizeof name, "%s Tune %s of the Night %06d.%s", words[i % 8], words[(i / 8) % 8], i,
             i % 3 == 0 ? "MOD" : "mod");
    std::ofstream(dir / name) << "M";
  }
}

double ScanOnce(const fs::path& root, int& found) {
  pc::Machine m(pc::MachineConfig{}, nullptr);
  m.dos.mount('C', root.string(), false);
  quib::State s(m, "");
  s.programDir = "C:\\QUIB\\";
  s.settings.modPath = "C:\\MODS\\";
  quib::SetGraphicsMode(s);
  quib::GetRomFonts(s, s.fontRefs);
  quib::FillHitRects(s);

  const double t0 = ThreadCpuMs();
  // The main loop's count of the module files, then its scan.
  s.fileCount = quib::CountModuleFiles(s, "C:\\MODS\\");
  quib::ScanModDirectory(s, s.settings.modPath, s);
  quib::DrawPage(s, 1);
  const double t1 = ThreadCpuMs();
  found = s.fileCount;
  return t1 - t0;
}

double LsOnce(const fs::path& dir, long& lines) {
  const std::string cmd = "ls -f '" + dir.string() + "' | wc -l";
  const auto t0 = Clock::now();
  FILE* p = popen(cmd.c_str(), "r");
  lines = -1;
  if (p) {
    if (fscanf(p, "%ld", &lines) != 1) lines = -1;
    pclose(p);
  }
  return Ms(Clock::now() - t0);
}

// The peer: every entry read and statted, nothing else.
double BareLoopOnce(const fs::path& dir, long& entries) {
  const double t0 = ThreadCpuMs();
  entries = 0;
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  const int fd = dirfd(d);
  struct stat st;
  long long bytes = 0;
  while (dirent* de = readdir(d)) {
    if (de->d_name[0] == '.' && (de->d_name[1] == 0 || (de->d_name[1] == '.' && de->d_name[2] == 0))) continue;
    if (fstatat(fd, de->d_name, &st, 0) == 0) bytes += st.st_size;
    ++entries;
  }
  closedir(d);
  const double ms = ThreadCpuMs() - t0;
  if (bytes < 0) printf("impossible\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  char tmpl[] = "/tmp/quib_dirscan_XXXXXX";
  if (!mkdtemp(tmpl)) {
    perror("mkdtemp");
    return 1;
  }
  const fs::path base(tmpl);

  printf("%8s %10s %10s %10s %12s %12s %10s\n", "files", "scan ms", "bare ms", "ls -f ms", "us per file", "scan/ls -f",
         "scan/bare");
  double firstPerFile = 0, lastPerFile = 0, lastRatio = 0, lastBareRatio = 0;
  std::vector<double> bareRatios;
  int lastN = 0;
  for (int n : sizes) {
    const fs::path root = base / std::to_string(n);
    fs::create_directories(root / "QUIB");
    MakeFolder(root / "MODS", n);
    // Best of five of each, after one warm-up, so the folder is in the
    // page cache for both.
    int found = 0;
    long lines = 0, entries = 0;
    ScanOnce(root, found);
    LsOnce(root / "MODS", lines);
    BareLoopOnce(root / "MODS", entries);
    double scan = 1e30, ls = 1e30, bare = 1e30;
    for (int r = 0; r < 5; ++r) {
      scan = std::min(scan, ScanOnce(root, found));
      bare = std::min(bare, BareLoopOnce(root / "MODS", entries));
      ls = std::min(ls, LsOnce(root / "MODS", lines));
    }
    printf("%8d %10.1f %10.1f %10.1f %12.2f %12.2f %10.2f   (listed %d, bare saw %ld, ls saw %ld)\n", n, scan, bare, ls,
           1000.0 * scan / n, scan / ls, scan / bare, found, entries, lines - 2);
    if (n >= 10000) bareRatios.push_back(scan / bare);  // the goal's sizes; below, drawing the page weighs
    fflush(stdout);
    fs::remove_all(root);
    if (firstPerFile == 0) firstPerFile = scan / n;
    lastPerFile = scan / n;
    lastRatio = scan / ls;
    lastBareRatio = scan / bare;
    lastN = n;
  }
  fs::remove_all(base);
  // Linear: the time per file stays the same from the smallest folder to
  // the largest.
  printf("time per file, largest folder / smallest: %.2f (goal: about 1, linear)\n", lastPerFile / firstPerFile);
  printf("ratio scan/ls -f at %d files: %.2f\n", lastN, lastRatio);
  double worst = 0;
  for (double r : bareRatios) worst = std::max(worst, r);
  printf("worst ratio scan/bare readdir+fstatat loop from 10 000 files on: %.2f (goal <= 1.5)\n", worst);
  printf("ratio scan/bare readdir+fstatat loop at %d files: %.2f (goal <= 1.5)\n", lastN, lastBareRatio);
  return 0;
}
