// The scan of a MOD directory larger than a 16-bit count: every page of the
// list in order, the last one included.
#include "catalogue/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "dosio/dosfiles.h"
#include "mainscreen/events.h"
#include "support/process.h"
#include "support/program_rig.h"
#include "support/quib_rig.h"

namespace {

constexpr int kFiles = 33000;

std::string Name(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "S%05d", i);
  return std::string(b);
}

// A drive with kFiles files in MODS, created in a shuffled order, with names
// whose sorted order is known. Every other host name in lower case: DOS
// shows them all in capitals, but the folder lists them apart, so the list
// comes far from sorted.
std::string MakeDrive() {
  const std::string root = testsupport::MakeTempDir("quibscan");
  std::filesystem::create_directories(root + "/MODS");
  std::vector<int> order(kFiles);
  for (int i = 0; i < kFiles; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(33));
  for (int i : order) {
    std::string host = Name(i) + ".MOD";
    if (i % 2) std::transform(host.begin(), host.end(), host.begin(), [](char c) { return std::tolower(c); });
    std::ofstream(root + "/MODS/" + host) << "M";
  }
  return root;
}

// The same drive made beforehand, when the run made it (many_mods.cmake:
// the Windows build's run, where making it here took minutes); complete
// once READY is there.
std::string DriveMadeBeforehand() {
  const std::string root = std::string(QUIB_BUILD_DIR) + "/many-mods";
  return std::filesystem::exists(root + "/READY") ? root : std::string();
}

TEST(Scan, ThirtyThreeThousandFilesAreListedInOrderToTheLastPage) {
  const std::string madeBefore = DriveMadeBeforehand();
  const std::string root = madeBefore.empty() ? MakeDrive() : madeBefore;

  testsupport::ProgramRig r;
  r.m.dos.mount('C', root, false);
  r.s.settings.modPath = "C:\\MODS\\";
  int count = 0, error = 0;
  quib::CountFiles(r.s, "C:\\MODS\\*.mod", 0, count, error);
  ASSERT_EQ(count, kFiles);
  r.s.fileCount = count;
  quib::ScanModDirectory(r.s, r.s.settings.modPath, r.s);
  ASSERT_EQ(r.s.fileCount, kFiles);
  int wrong = 0, first = 0;
  for (int k = 1; k <= kFiles; ++k)
    if (r.s.modList[k] != Name(k - 1) && wrong++ == 0) first = k;
  EXPECT_EQ(wrong, 0) << "first out of order at entry " << first;

  // What the user sees on pages beyond entry 32 767: page 341 (entries
  // 32 737-32 832) and the last, page 343 (from 32 929).
  struct Page {
    int cursor, firstName;
  } pages[] = {{32737, 32736}, {32929, 32928}};
  for (const Page& p : pages) {
    quib::DrawPage(r.s, p.cursor);
    std::string why;
    EXPECT_TRUE(quibrig::TextAt(r.m, 12, 34, Name(p.firstName) + "  ", 6, 15, false, 8, &why)) << p.cursor << why;
    EXPECT_TRUE(quibrig::TextAt(r.m, 12, 34 + 27 * 11, Name(p.firstName + 11) + "  ", 6, 15, false, 8, &why))
        << p.cursor << why;
  }
  if (madeBefore.empty()) testsupport::RemoveTree(root);
}

}  // namespace
