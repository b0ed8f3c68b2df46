// An alias, once given, keeps naming the same host file or folder: while
// names appear beside it, and in the next run, through the state folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/dos_files.h"
#include "support/process.h"

namespace fs = std::filesystem;
using pc::Dos;
namespace err = pc::dos_error;
namespace attr = pc::dos_attr;
using Names = std::vector<std::string>;

namespace {

using Scratch = testsupport::ScratchDir;

// Every file below `dir`, relative to it.
Names tree(const std::string& dir) {
  Names out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::u8string name = fs::relative(it->path(), dir).generic_u8string();
    out.emplace_back(name.begin(), name.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

class Aliases : public ::testing::Test {
 protected:
  Scratch tmp;
  std::string c = tmp.path + "/c";
  std::string state = tmp.path + "/state";  // the tests' own state folder

  void SetUp() override {
    fs::create_directories(c + "/My Music Collection");
    testsupport::WriteFile(c + "/My Music Collection/track.mod", "collection");
  }
  // "My Music" appears beside "My Music Collection", which had the alias.
  void addMyMusic() {
    fs::create_directory(c + "/My Music");
    testsupport::WriteFile(c + "/My Music/track.mod", "my music");
  }
};

TEST_F(Aliases, ASavedAliasKeepsNamingItsFolderWhenASimilarNameAppears) {
  Dos dos;
  dos.mount('C', c, false);
  ASSERT_EQ(testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1"}));
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  addMyMusic();
  EXPECT_EQ(testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\MYMUSI~2\\TRACK.MOD"), "my music");
  EXPECT_EQ(dos.changeDir("C:\\MYMUSI~1"), 0);
  EXPECT_EQ(testsupport::DosReadAll(dos, "TRACK.MOD"), "collection");
}

TEST_F(Aliases, TheNextRunKeepsThemThroughTheStateFolder) {
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    ASSERT_EQ(testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1"}));
  }
  addMyMusic();
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(testsupport::DosFind(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(testsupport::DosReadAll(next, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  // Nothing of it on the drive: only the user's own files are there.
  EXPECT_EQ(tree(c), (Names{"My Music", "My Music Collection", "My Music Collection/track.mod", "My Music/track.mod"}));
  EXPECT_FALSE(tree(state).empty());

  // A fresh state folder: the names follow from the host names alone, in
  // sorted order, the same every time.
  for (const char* fresh : {"/fresh1", "/fresh2"}) {
    Dos other;
    other.setStateDir(tmp.path + fresh);
    other.mount('C', c, false);
    EXPECT_EQ(testsupport::DosFind(other, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"})) << fresh;
    EXPECT_EQ(testsupport::DosReadAll(other, "C:\\MYMUSI~1\\TRACK.MOD"), "my music");
  }
}

TEST_F(Aliases, AnAliasWhoseHostNameIsGoneIsFreeAgain) {
  addMyMusic();
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    ASSERT_EQ(testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"}));
    fs::remove_all(c + "/My Music");
    fs::create_directory(c + "/My Musical");
    // The collection keeps ~2; the number that was freed goes to the newcomer.
    EXPECT_EQ(testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  }
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(testsupport::DosFind(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(testsupport::DosReadAll(next, "C:\\MYMUSI~2\\TRACK.MOD"), "collection");
}

TEST_F(Aliases, AStateFileThatCannotBeReadCountsAsNone) {
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    testsupport::DosFind(dos, "C:\\*.*", attr::kDirectory);
  }
  for (const auto& f : fs::directory_iterator(state + "/aliases"))
    testsupport::WriteFile(f.path().string(), "garbage\0\0\0");
  addMyMusic();
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(testsupport::DosFind(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"}));
}

// A host name with '%' would be changed by a batch line's parameter
// substitution, and one with '<', '>' or '|' would be a redirection or a
// pipe: each is listed by an alias without them, which opens it. Windows'
// file systems refuse '<', '>' and '|' in a name: there such a host name
// cannot exist, and the drive shows what can.
TEST(BatchSafeNames, PercentNamesGetAliasesThatOpen) {
  Scratch tmp;
  const std::string c = tmp.path + "/c";
  fs::create_directory(c);
#if defined(_WIN32)
  constexpr bool kHostNamesMayRedirect = false;
#else
  constexpr bool kHostNamesMayRedirect = true;
#endif
  const struct {
    const char* host;
    const char* alias;
  } cases[] = {{"%1.mod", "1~1.MOD"}, {"100%.MOD", "100~1.MOD"}, {"<x>.mod", "X~1.MOD"}, {"a|b.mod", "AB~1.MOD"}};
  Names made, aliases;
  for (const auto& k : cases) {
    testsupport::WriteFile(c + "/" + k.host, k.host);
    const bool redirects = std::string(k.host).find_first_of("<>|") != std::string::npos;
    EXPECT_EQ(fs::exists(c + "/" + k.host), kHostNamesMayRedirect || !redirects) << k.host;
    if (!fs::exists(c + "/" + k.host)) continue;
    made.push_back(k.host);
    aliases.push_back(k.alias);
  }
  Dos dos;
  dos.mount('C', c, false);
  Names names = testsupport::DosFind(dos, "C:\\*.MOD", 0);
  EXPECT_EQ(names, aliases);  // in the order of the host names
  for (size_t i = 0; i < aliases.size(); ++i) {
    EXPECT_EQ(aliases[i].find_first_of("%<>|"), std::string::npos) << aliases[i];
    EXPECT_EQ(testsupport::DosReadAll(dos, "C:\\" + aliases[i]), made[i]) << aliases[i];
  }
  // Nor does DOS make such a name itself.
  uint16_t e = 0;
  EXPECT_EQ(dos.create("C:\\%2.MOD", 0, e), -1);
  EXPECT_EQ(e, err::kPathNotFound);
  EXPECT_FALSE(dos.rename("C:\\1~1.MOD", "C:\\%3.MOD", e));
  EXPECT_FALSE(fs::exists(c + "/%2.MOD"));
  EXPECT_FALSE(fs::exists(c + "/%3.MOD"));
}

}  // namespace
