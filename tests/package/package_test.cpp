// `make package`: the Debian package built from this tree, unpacked into a
// scratch root, runs on a fresh drive to the main screen exactly as the build
// does, from data files that are the build's byte for byte, and asks for the
// runtime libraries' packages only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/png.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Runs `launcher` headless on the new drive `drive` to the main screen and
// returns its picture.
bool MainScreen(const std::string& launcher, const std::string& dir, const std::string& name,
                std::vector<uint32_t>& rgb, std::string& why) {
  const std::string script = dir + "/" + name + ".txt", shot = dir + "/" + name + ".png";
  testsupport::WriteFile(script, "wait 6\nshot " + shot + "\nquit\n");
  std::string out;
  int rc = testsupport::Run({launcher, "--headless", "--drive-c", dir + "/" + name + "-c", "--script", script}, &out,
                            {"HOME=" + dir}, 120000);
  int w = 0, h = 0;
  if (rc != 0 || !ReadPng(shot, rgb, w, h) || w != 640 || h != 480) {
    why = launcher + " exited " + std::to_string(rc) + " without a 640 x 480 picture: " + out;
    return false;
  }
  return true;
}

// Builds the package into `dir`/out as `make package` does; its file, or
// empty with the reason in `why`.
std::string MakePackage(const std::string& dir, std::string& why) {
  std::string out;
  if (testsupport::Run(
          {QUIB_CPACK, "-G", "DEB", "-B", dir + "/out", "--config", std::string(QUIB_BUILD_DIR) + "/CPackConfig.cmake"},
          &out, {}, 400000) != 0) {
    why = "cpack failed: " + out;
    return "";
  }
  for (const auto& e : fs::directory_iterator(dir + "/out"))
    if (e.path().extension() == ".deb") return e.path().string();
  why = "no package was made: " + out;
  return "";
}

TEST(Package, UnpackedItRunsToTheMainScreenLikeTheBuild) {
  const std::string dir = testsupport::MakeTempDir("quibpackage");
  std::string out;
  const std::string deb = MakePackage(dir, out);
  ASSERT_FALSE(deb.empty()) << out;

  // Dependencies: the libraries the launcher links, by package name; the
  // fonts are built in.
  ASSERT_EQ(testsupport::Run({"dpkg-deb", "--field", deb, "Architecture"}, &out), 0);
  EXPECT_EQ(out, std::string(QUIB_DEB_ARCH) + "\n");
  EXPECT_EQ(fs::path(deb).filename(), std::string("quib_") + QUIB_VERSION + "_" + QUIB_DEB_ARCH + ".deb");
  ASSERT_EQ(testsupport::Run({"dpkg-deb", "--field", deb, "Depends"}, &out), 0);
  for (const char* lib : {"libsdl2-", "libopenmpt", "libadplug", "libpng", "libc6", "libstdc++"})
    EXPECT_NE(out.find(lib), std::string::npos) << lib << " in " << out;
  EXPECT_EQ(out.find("console-data"), std::string::npos) << out;
  EXPECT_EQ(out.find("-dev"), std::string::npos) << out;
  // The compiler's own libraries with the least version that has what the
  // launcher takes from them: a system with an older libstdc++ must not
  // take the package. (The sanitizers' runtimes of a sanitized build name
  // none in their packages.)
  for (const char* lib : {"libstdc++6", "libgcc-s1"}) {
    const size_t at = out.find(lib);
    ASSERT_NE(at, std::string::npos) << lib << " in " << out;
    EXPECT_EQ(out.compare(at + std::string(lib).size(), 5, " (>= "), 0) << "no version for " << lib << " in " << out;
  }

  const std::string root = dir + "/root";
  ASSERT_EQ(testsupport::Run({"dpkg", "-x", deb, root}, &out), 0) << out;
  const std::string launcher = root + "/usr/bin/quib";
  ASSERT_TRUE(fs::is_regular_file(launcher));
  EXPECT_EQ(testsupport::ReadFile(launcher).find("consolefonts"), std::string::npos)
      << "the launcher reads no font files";

  // The data files, both ways.
  const fs::path built = QUIB_DATA_DIR, installed = root + "/usr/share/quib";
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(built)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const fs::path rel = fs::relative(e.path(), built);
    EXPECT_TRUE(testsupport::ReadFile(e.path().string()) == testsupport::ReadFile((installed / rel).string()))
        << rel << " differs or is missing";
  }
  size_t installedFiles = 0;
  for (const auto& e : fs::recursive_directory_iterator(installed)) installedFiles += e.is_regular_file();
  EXPECT_GT(files, 10u);
  EXPECT_EQ(installedFiles, files);

  // The same main screen, pixel for pixel, as the build's; a cross build's
  // package (run under qemu on its root's libraries) also as the native
  // build's beside it.
  std::vector<uint32_t> fromPackage;
  std::string why;
  ASSERT_TRUE(MainScreen(launcher, dir, "installed", fromPackage, why)) << why;
  std::vector<std::string> others = {QUIB_BINARY};
#ifdef QUIB_NATIVE_LAUNCHER
  others.emplace_back(QUIB_NATIVE_LAUNCHER);
#endif
  for (size_t k = 0; k < others.size(); ++k) {
    std::vector<uint32_t> other;
    ASSERT_TRUE(MainScreen(others[k], dir, "build" + std::to_string(k), other, why)) << why;
    size_t differ = 0;
    for (size_t i = 0; i < other.size(); ++i) differ += other[i] != fromPackage[i];
    EXPECT_EQ(differ, 0u) << "pixels differ from " << others[k] << "'s; see " << dir;
  }
  // The installed launcher seeded its drive from the installed data, not
  // from the build's: a file only the unpacked root holds reaches drive C.
  testsupport::WriteFile(installed.string() + "/QUIB/MARK.TXT", "x");
  testsupport::WriteFile(dir + "/mark.txt", "wait 0.1\nquit\n");
  ASSERT_EQ(testsupport::Run({launcher, "--headless", "--drive-c", dir + "/mark-c", "--script", dir + "/mark.txt"},
                             &out, {"HOME=" + dir}, 60000),
            0)
      << out;
  EXPECT_TRUE(fs::exists(dir + "/mark-c/QUIB/MARK.TXT"));
  if (!::testing::Test::HasFailure()) testsupport::RemoveTree(dir);
}

// What a distribution checks a package with: lintian, every tag of every
// severity shown (the informational and pedantic ones too), finds nothing.
TEST(Package, LintianFindsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized build has no fortified functions and is never packaged: the plain build is checked";
#endif
  if (testsupport::FindProgram("lintian").empty())
    GTEST_SKIP() << "lintian is not installed (scripts/setup --test installs it): the package is not checked";
  const std::string dir = testsupport::MakeTempDir("quiblintian");
  std::string out;
  const std::string deb = MakePackage(dir, out);
  ASSERT_FALSE(deb.empty()) << out;
  testsupport::Run({"lintian", "-I", "--pedantic", "--no-cfg", deb}, &out, {}, 300000);
  // One line a tag, "X: quib: tag-name ..."; lintian's own remarks (that it
  // runs as root, say) are no tags.
  std::string tags;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.size() > 3 && line[1] == ':' && line[2] == ' ') tags += line + "\n";
    at = end + 1;
  }
  EXPECT_EQ(tags, "") << "lintian on " << deb;
  if (!::testing::Test::HasFailure()) testsupport::RemoveTree(dir);
}

}  // namespace
