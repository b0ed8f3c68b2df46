// Saving through a temporary file: the rename that replaces the old file in
// one step, the commit of a file's data, and the steps a fault injector sees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/process.h"

namespace fs = std::filesystem;
namespace err = pc::dos_error;

namespace {

class Replace : public ::testing::Test {
 public:
  std::string host(const std::string& name) const { return root_ + "/" + name; }
  // The names in the drive's folder as the host spells them (a host that
  // knows no case finds "QUIB.CFG" by "quib.cfg" too).
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  void put(const std::string& name, const std::string& data) { testsupport::WriteFile(host(name), data); }

 protected:
  void SetUp() override {
    root_ = testsupport::MakeTempDir("quibreplace");
    dos_.mount('C', root_, false);
    dos_.setDrive('C');
    dos_.onDiskStep = [this](const char* step) { steps_.push_back(step); };
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all);
    testsupport::RemoveTree(root_);
  }
  std::string root_;
  pc::Dos dos_;
  std::vector<std::string> steps_;
};

TEST_F(Replace, TakesTheOldFilesPlaceAndKeepsItsHostName) {
  put("quib.cfg", "old");
  put("QUIB.$$$", "new");
  uint16_t e = 0;
  ASSERT_TRUE(dos_.replace("C:\\QUIB.$$$", "C:\\QUIB.CFG", e)) << e;
  EXPECT_EQ(testsupport::ReadFile(host("quib.cfg")), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"quib.cfg"}))
      << "the temporary file is gone, and the user's spelling of the name stays";
  EXPECT_EQ(steps_, (std::vector<std::string>{"replace", "commit folder"}));
  // And where there was no old file, it is a plain rename.
  put("NEW.$$$", "first");
  ASSERT_TRUE(dos_.replace("NEW.$$$", "NEW.TXT", e)) << e;
  EXPECT_EQ(testsupport::ReadFile(host("NEW.TXT")), "first");
}

// Whoever runs the machine follows a save by the name the file took, however
// the program spelt it, and hears nothing of a rename that failed.
TEST_F(Replace, TellsTheNameTheFileTookInItsCanonicalForm) {
  std::vector<std::string> named;
  dos_.onRenamed = [&named](const std::string& path) { named.push_back(path); };
  fs::create_directory(host("QUIB"));
  ASSERT_EQ(dos_.changeDir("C:\\QUIB"), 0);
  put("QUIB/QUIB.$$$", "new");
  put("QUIB/A.TMP", "a");
  uint16_t e = 0;
  ASSERT_TRUE(dos_.replace("quib.$$$", "quib.cfg", e)) << e;
  ASSERT_TRUE(dos_.rename("C:/QUIB/A.TMP", "..\\QUIB\\b.txt", e)) << e;
  EXPECT_FALSE(dos_.replace("C:\\NONE.$$$", "C:\\QUIB\\QUIB.CFG", e));
  EXPECT_EQ(named, (std::vector<std::string>{"C:\\QUIB\\QUIB.CFG", "C:\\QUIB\\B.TXT"}));
}

TEST_F(Replace, RefusesWhatDosWouldNotDelete) {
  struct Case {
    const char* what;
    std::function<void(Replace&)> prepare;
    const char* to;
    uint16_t error;
  };
  const std::vector<Case> cases = {
      {"read-only target",
       [](Replace& t) {
         t.put("RO.CFG", "kept");
         fs::permissions(t.host("RO.CFG"), fs::perms::owner_read);
       },
       "C:\\RO.CFG", err::kAccessDenied},
      {"folder as target", [](Replace& t) { fs::create_directory(t.host("DIR.CFG")); }, "C:\\DIR.CFG",
       err::kAccessDenied},
      {"device as target", [](Replace&) {}, "C:\\NUL", err::kAccessDenied},
      {"no such folder", [](Replace&) {}, "C:\\NOPE\\X.CFG", err::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("T.$$$", "new");
    c.prepare(*this);
    steps_.clear();
    uint16_t e = 0;
    EXPECT_FALSE(dos_.replace("C:\\T.$$$", c.to, e));
    EXPECT_EQ(e, c.error);
    EXPECT_EQ(testsupport::ReadFile(host("T.$$$")), "new") << "the new file stays where it was";
    EXPECT_TRUE(steps_.empty());
  }
  EXPECT_EQ(testsupport::ReadFile(host("RO.CFG")), "kept");
  uint16_t e = 0;
  pc::Dos readOnly;
  readOnly.mount('C', root_, true);
  EXPECT_FALSE(readOnly.replace("C:\\T.$$$", "C:\\U.CFG", e));
  EXPECT_EQ(e, err::kAccessDenied);
}

TEST_F(Replace, EveryStepOfASaveIsSeen) {
  uint16_t e = 0;
  const int h = dos_.create("C:\\S.$$$", 0, e);
  ASSERT_GE(h, 5);
  EXPECT_EQ(dos_.write(h, "abc", 3, e), 3);
  EXPECT_TRUE(dos_.commit(h, e));
  EXPECT_TRUE(dos_.close(h, e));
  EXPECT_TRUE(dos_.replace("C:\\S.$$$", "C:\\S.CFG", e));
  EXPECT_TRUE(dos_.remove("C:\\S.CFG", e));
  EXPECT_EQ(steps_,
            (std::vector<std::string>{"create", "write", "commit", "close", "replace", "commit folder", "remove"}));
  // Reading changes nothing on the drive: no steps.
  put("R.TXT", "x");
  steps_.clear();
  const int r = dos_.open("C:\\R.TXT", pc::OpenMode::Read, e);
  char c;
  EXPECT_EQ(dos_.read(r, &c, 1, e), 1);
  EXPECT_TRUE(dos_.commit(r, e));
  EXPECT_TRUE(dos_.close(r, e));
  EXPECT_TRUE(steps_.empty());
  EXPECT_FALSE(dos_.commit(19, e));
  EXPECT_EQ(e, err::kInvalidHandle);
}

}  // namespace
