// An alias, once given, keeps naming the same host file or folder: while
// names appear beside it, and in the next run, through the state folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/dos.h"

namespace fs = std::filesystem;
using pc::Dos;
using pc::FindBuffer;
using pc::OpenMode;
namespace err = pc::dos_error;
namespace attr = pc::dos_attr;
using Names = std::vector<std::string>;

namespace {

struct Scratch {
  std::string path;
  Scratch() {
    char t[] = "/tmp/quib-aliases-XXXXXX";
    path = mkdtemp(t);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void put(const std::string& hostPath, const std::string& content) {
  std::ofstream(hostPath, std::ios::binary) << content;
}

Names find(Dos& dos, const std::string& spec, uint8_t a) {
  Names names;
  FindBuffer dta;
  for (uint16_t e = dos.findFirst(spec, a, dta); e == 0; e = dos.findNext(dta)) names.push_back(dta.name());
  return names;
}

std::string readAll(Dos& dos, const std::string& path) {
  uint16_t e = 0;
  int h = dos.open(path, OpenMode::Read, e);
  if (h < 0) return "<error " + std::to_string(e) + ">";
  std::string out;
  char buf[64];
  long n;
  while ((n = dos.read(h, buf, sizeof buf, e)) > 0) out.append(buf, static_cast<size_t>(n));
  dos.close(h, e);
  return out;
}

// Every file below `dir`, relative to it.
Names tree(const std::string& dir) {
  Names out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    out.push_back(fs::relative(it->path(), dir).string());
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
    put(c + "/My Music Collection/track.mod", "collection");
  }
  // "My Music" appears beside "My Music Collection", which had the alias.
  void addMyMusic() {
    fs::create_directory(c + "/My Music");
    put(c + "/My Music/track.mod", "my music");
  }
};

TEST_F(Aliases, ASavedAliasKeepsNamingItsFolderWhenASimilarNameAppears) {
  Dos dos;
  dos.mount('C', c, false);
  ASSERT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1"}));
  EXPECT_EQ(readAll(dos, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  addMyMusic();
  EXPECT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(readAll(dos, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  EXPECT_EQ(readAll(dos, "C:\\MYMUSI~2\\TRACK.MOD"), "my music");
  EXPECT_EQ(dos.changeDir("C:\\MYMUSI~1"), 0);
  EXPECT_EQ(readAll(dos, "TRACK.MOD"), "collection");
}

TEST_F(Aliases, TheNextRunKeepsThemThroughTheStateFolder) {
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    ASSERT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1"}));
  }
  addMyMusic();
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(find(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(readAll(next, "C:\\MYMUSI~1\\TRACK.MOD"), "collection");
  // Nothing of it on the drive: only the user's own files are there.
  EXPECT_EQ(tree(c), (Names{"My Music", "My Music Collection", "My Music Collection/track.mod", "My Music/track.mod"}));
  EXPECT_FALSE(tree(state).empty());

  // A fresh state folder: the names follow from the host names alone, in
  // sorted order, the same every time.
  for (const char* fresh : {"/fresh1", "/fresh2"}) {
    Dos other;
    other.setStateDir(tmp.path + fresh);
    other.mount('C', c, false);
    EXPECT_EQ(find(other, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"})) << fresh;
    EXPECT_EQ(readAll(other, "C:\\MYMUSI~1\\TRACK.MOD"), "my music");
  }
}

TEST_F(Aliases, AnAliasWhoseHostNameIsGoneIsFreeAgain) {
  addMyMusic();
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    ASSERT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"}));
    fs::remove_all(c + "/My Music");
    fs::create_directory(c + "/My Musical");
    // The collection keeps ~2; the number that was freed goes to the newcomer.
    EXPECT_EQ(find(dos, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  }
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(find(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~2", "MYMUSI~1"}));
  EXPECT_EQ(readAll(next, "C:\\MYMUSI~2\\TRACK.MOD"), "collection");
}

TEST_F(Aliases, AStateFileThatCannotBeReadCountsAsNone) {
  {
    Dos dos;
    dos.setStateDir(state);
    dos.mount('C', c, false);
    find(dos, "C:\\*.*", attr::kDirectory);
  }
  for (const auto& f : fs::directory_iterator(state + "/aliases")) put(f.path().string(), "garbage\0\0\0");
  addMyMusic();
  Dos next;
  next.setStateDir(state);
  next.mount('C', c, false);
  EXPECT_EQ(find(next, "C:\\*.*", attr::kDirectory), (Names{"MYMUSI~1", "MYMUSI~2"}));
}

// A host name with '%' would be changed by a batch line's parameter
// substitution: it is listed by an alias without it, which opens it.
TEST(BatchSafeNames, PercentNamesGetAliasesThatOpen) {
  Scratch tmp;
  const std::string c = tmp.path + "/c";
  fs::create_directory(c);
  for (const char* n : {"%1.mod", "100%.MOD", "a|b.mod", "<x>.mod"}) put(c + "/" + n, n);
  Dos dos;
  dos.mount('C', c, false);
  Names names = find(dos, "C:\\*.MOD", 0);
  EXPECT_EQ(names, (Names{"1~1.MOD", "100~1.MOD", "X~1.MOD", "AB~1.MOD"}));
  Names opened;
  for (const std::string& n : names) {
    EXPECT_EQ(n.find_first_of("%<>|"), std::string::npos) << n;
    opened.push_back(readAll(dos, "C:\\" + n));
  }
  EXPECT_EQ(opened, (Names{"%1.mod", "100%.MOD", "<x>.mod", "a|b.mod"}));
  // Nor does DOS make such a name itself.
  uint16_t e = 0;
  EXPECT_EQ(dos.create("C:\\%2.MOD", 0, e), -1);
  EXPECT_EQ(e, err::kPathNotFound);
  EXPECT_FALSE(dos.rename("C:\\1~1.MOD", "C:\\%3.MOD", e));
  EXPECT_FALSE(fs::exists(c + "/%2.MOD"));
  EXPECT_FALSE(fs::exists(c + "/%3.MOD"));
}

}  // namespace
