// DOS file services over a temporary folder mounted as drive C.
#include "dosio/dosfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/process.h"
#include "support/program_rig.h"

namespace {

using namespace quib;
using testsupport::ProgramRig;

// Checks the DOS file services (counting, listing, existence, size, partial reads, atomic writes)
// against real files in a temporary host folder. Most tests build a DriveRig, which mounts its own
// folder as drive C and removes it at the end, then create host files through file() and dir() and
// call the service with a DOS path and the program state. The rig also installs a counting
// critical error handler, so a test can tell whether a service called it or left another one in
// its place. Results come back through reference arguments, which tests often preset to values
// such as -1 or "untouched" so that a call that writes nothing shows.
struct DriveRig : ProgramRig {
  std::string root = testsupport::MakeTempDir("quibdos");
  int handlerCalls = 0;
  DriveRig() {
    m.dos.mount('C', root, false);
    // What the program finds installed: it must never be asked, and it
    // must be back in place after every call.
    m.dos.criticalErrorHandler = [this](int, char) {
      ++handlerCalls;
      return pc::CriticalAction::Fail;
    };
  }
  ~DriveRig() { testsupport::RemoveTree(root); }
  void file(const std::string& rel, const std::string& data = "x") {
    // Parent folders are made first, so file("MUSIC/SONG1.MOD") needs no dir("MUSIC") before it.
    std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
    testsupport::WriteFile(root + "/" + rel, data);
  }
  void dir(const std::string& rel) { std::filesystem::create_directories(root + "/" + rel); }
  // Calls whatever handler is installed now and sees whether this rig's counter moved. The probe
  // itself adds one to handlerCalls, so an exact count checked afterwards must allow for it.
  bool handlerIsTheOriginal() {
    const int before = handlerCalls;
    m.dos.criticalErrorHandler(0, 'C');
    return handlerCalls == before + 1;
  }
};

TEST(DosFiles, CountAndListTheThreeFileExample) {
  DriveRig r;
  r.file("MUSIC/SONG1.MOD");
  r.file("MUSIC/SONG2.MOD");
  r.file("MUSIC/INTRO.MOD");
  r.file("MUSIC/README.TXT");
  r.dir("MUSIC/OLD.MOD");  // a folder: attribute 0 finds files only
  int count = -1, error = -1;
  // The lower-case pattern matches the upper-case names: three songs count, while README.TXT and
  // the folder OLD.MOD do not.
  CountFiles(r.s, "C:\\MUSIC\\*.mod", 0, count, error);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(error, 0);
  std::vector<std::string> table(4, "untouched");
  // Filling starts at index 1, so a table of four has room for exactly the three names and entry 0
  // must survive.
  ListFiles(r.s, "C:\\MUSIC\\*.mod", 0, table, 1, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(table[0], "untouched");
  std::vector<std::string> names(table.begin() + 1, table.end());
  // Sorted here because the test does not rely on the order in which the folder is listed.
  std::sort(names.begin(), names.end());
  // Each name is padded with blanks to 12 characters, the longest 8.3 name: SONG1.MOD has nine and
  // gets three.
  EXPECT_EQ(names, (std::vector<std::string>{"INTRO.MOD   ", "SONG1.MOD   ", "SONG2.MOD   "}));
  EXPECT_TRUE(r.handlerIsTheOriginal());
  // The single call is the probe on the line before; the services made none.
  EXPECT_EQ(r.handlerCalls, 1);
}

TEST(DosFiles, ListingNeverWritesPastTheTable) {
  DriveRig r;
  for (const char* n : {"A.MOD", "B.MOD", "C.MOD", "D.MOD"}) r.file(std::string("M/") + n);
  std::vector<std::string> table(3, "-");  // slots 1 and 2: two files counted before two more came
  int error = -1;
  // Four files match but only two slots remain. Which two are kept is left open, so the checks
  // below ask only for two different full-width names, and running out of room is no error.
  ListFiles(r.s, "C:\\M\\*.MOD", 0, table, 1, error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], "-");
  EXPECT_EQ(table[1].size(), 12u);
  EXPECT_EQ(table[2].size(), 12u);
  EXPECT_NE(table[1], table[2]);
}

TEST(DosFiles, EmptyFolderAndNoMatch) {
  DriveRig r;
  r.dir("EMPTY");
  int count = -1, error = -1;
  CountFiles(r.s, "C:\\EMPTY\\*.mod", 0, count, error);
  EXPECT_EQ(count, 0);
  // Finding nothing may be reported as success or as DOS error 2, file not found; the empty
  // pattern below must give 2.
  EXPECT_TRUE(error == 0 || error == 2) << error;
  std::vector<std::string> table(2, "untouched");
  ListFiles(r.s, "C:\\EMPTY\\*.mod", 0, table, 1, error);
  EXPECT_EQ(table, (std::vector<std::string>{"untouched", "untouched"}));
  CountFiles(r.s, "", 0, count, error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, 2);
  CountFiles(r.s, "C:\\NOWHERE\\*.mod", 0, count, error);
  EXPECT_EQ(count, 0);
  EXPECT_NE(error, 0);
}

TEST(DosFiles, VanishedDriveFolderIsDriveNotReadyWithoutAPrompt) {
  DriveRig r;
  r.file("MODS/A.MOD");
  const std::string gone = testsupport::MakeTempDir("quibgone");
  // Mounted while the folder still exists and removed afterwards, so D is a known drive whose
  // contents are gone, not an unknown letter.
  r.m.dos.mount('D', gone, false);
  testsupport::RemoveTree(gone);
  int count = -1, error = -1;
  CountFiles(r.s, "D:\\*.mod", 0, count, error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(error, 21);
  std::vector<std::string> table(2, "untouched");
  ListFiles(r.s, "D:\\*.mod", 0, table, 1, error);
  EXPECT_EQ(error, 21);
  EXPECT_EQ(table[1], "untouched");
  // These two have no error argument, so a drive that is not ready looks just like a missing file:
  // 0.
  EXPECT_EQ(FileExists(r.s, "D:\\A.MOD"), 0);
  EXPECT_EQ(FileSize(r.s, "D:\\A.MOD"), 0);
  // Must stand before the probe below, which raises the counter itself.
  EXPECT_EQ(r.handlerCalls, 0);  // the program's own handler answered
  EXPECT_TRUE(r.handlerIsTheOriginal());
}

TEST(DosFiles, ExactAttributeFindsOnlyFolders) {
  DriveRig r;
  r.dir("SUB");
  r.dir("OTHER");
  r.file("FILE.TXT");
  int count = -1, error = -1;
  // 16 is the DOS directory attribute, and the minus sign asks for an exact match, so SUB and
  // OTHER count and FILE.TXT does not. With 0 the answer turns round: only the file.
  CountFiles(r.s, "C:\\*.*", -16, count, error);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(error, 0);
  CountFiles(r.s, "C:\\*.*", 0, count, error);
  EXPECT_EQ(count, 1);
}

TEST(DosFiles, FileExistsCases) {
  DriveRig r;
  r.file("RO.TXT");
  chmod((r.root + "/RO.TXT").c_str(), 0444);
  r.file("PLAIN.TXT");
  r.dir("FOLDER");
  // Names of 79 and of 80 characters that both lead to PLAIN.TXT; the
  // second loses its last character to the 80-byte name buffer.
  std::string name79 = "C:\\..", name80 = "C:";
  // 5 + 32 * 2 + 10 gives 79 characters and 2 + 34 * 2 + 10 gives 80. The cut name ends in
  // PLAIN.TX, which does not exist.
  for (int k = 0; k < 32; ++k) name79 += "\\.";
  for (int k = 0; k < 34; ++k) name80 += "\\.";
  name79 += "\\PLAIN.TXT";
  name80 += "\\PLAIN.TXT";
  ASSERT_EQ(name79.size(), 79u);
  ASSERT_EQ(name80.size(), 80u);
  // Results are BASIC truth values, -1 for found and 0 for not; a folder counts as not found. The
  // explicit length 17 (12 + NUL + 4) keeps the junk in the string, which a plain literal would
  // lose.
  struct Case {
    std::string name;
    int result;
  } cases[] = {
      {"C:\\RO.TXT", -1},     {"C:\\plain.txt", -1},
      {"C:\\FOLDER", 0},      {"", 0},
      {"C:\\MISSING.TXT", 0}, {std::string("C:\\PLAIN.TXT\0junk", 17), -1},  // a NUL ends the name
      {name79, -1},           {name80, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(r.s, c.name), c.result) << c.name;
  EXPECT_TRUE(r.handlerIsTheOriginal());
}

TEST(DosFiles, ProgramPathIsUpperCasedIntoTheBuffer) {
  ProgramRig r;
  r.m.dos.programPath = "c:\\tools\\front.exe";
  std::string buffer(80, ' ');
  int length = -1;
  GetProgramPath(r.s, buffer, length);
  EXPECT_EQ(length, 18);
  EXPECT_EQ(buffer.size(), 80u);
  EXPECT_EQ(buffer.substr(0, 18), "C:\\TOOLS\\FRONT.EXE");
  EXPECT_EQ(buffer.substr(18), std::string(62, ' '));
  std::string small(5, ' ');
  GetProgramPath(r.s, small, length);  // the buffer is never extended
  EXPECT_EQ(small, "C:\\TO");
  // The length tells what was stored, not the full 18.
  EXPECT_EQ(length, 5);
}

TEST(DosFiles, FileSizes) {
  DriveRig r;
  r.file("EMPTY.MOD", "");
  r.file("SOME.MOD", std::string(1234, 'a'));
  r.dir("DIR.MOD");
  EXPECT_EQ(FileSize(r.s, "C:\\EMPTY.MOD"), 0);
  // Zero is ambiguous: an empty file, a missing one, a folder and an empty name all give it.
  EXPECT_EQ(FileSize(r.s, "C:\\MISSING.MOD"), 0);
  EXPECT_EQ(FileSize(r.s, "C:\\SOME.MOD"), 1234);
  EXPECT_EQ(FileSize(r.s, "C:\\DIR.MOD"), 0);
  EXPECT_EQ(FileSize(r.s, ""), 0);
}

TEST(DosFiles, ReadFileBytesGivesWhatTheFileHolds) {
  DriveRig r;
  r.file("DATA.BIN", "0123456789");
  std::vector<uint8_t> out;
  EXPECT_TRUE(ReadFileBytes(r.s, "C:\\DATA.BIN", 2, 4, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "2345");
  // Only bytes 8 and 9 remain of the 100 asked for; a short read still succeeds.
  EXPECT_TRUE(ReadFileBytes(r.s, "C:\\DATA.BIN", 8, 100, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "89");
  // Starting past the end also succeeds. The vector still holds "89" from the previous read, so it
  // must be cleared.
  EXPECT_TRUE(ReadFileBytes(r.s, "C:\\DATA.BIN", 50, 4, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(ReadFileBytes(r.s, "C:\\NONE.BIN", 0, 4, out));
  EXPECT_TRUE(out.empty());
}

TEST(DosFiles, WriteFileAtomicReplacesOrLeavesTheOldFile) {
  DriveRig r;
  r.dir("QUIB");
  EXPECT_TRUE(WriteFileAtomic(r.s, "C:\\QUIB\\QUIB.CFG", "first\r\n"));
  EXPECT_EQ(testsupport::ReadFile(r.root + "/QUIB/QUIB.CFG"), "first\r\n");
  EXPECT_TRUE(WriteFileAtomic(r.s, "C:\\QUIB\\QUIB.CFG", "second\r\n"));
  EXPECT_EQ(testsupport::ReadFile(r.root + "/QUIB/QUIB.CFG"), "second\r\n");
  EXPECT_TRUE(WriteFileAtomic(r.s, "C:\\QUIB\\0.bat", ""));
  // Either case of the host name is accepted.
  EXPECT_TRUE(std::filesystem::exists(r.root + "/QUIB/0.bat") || std::filesystem::exists(r.root + "/QUIB/0.BAT"));

  // A file that cannot be replaced stays as it was, and no temporary file
  // is left beside it.
  chmod((r.root + "/QUIB/QUIB.CFG").c_str(), 0444);
  // A POSIX rename depends on the folder's permissions, not the target's mode, so this refusal
  // must respect the read-only file itself.
  EXPECT_FALSE(WriteFileAtomic(r.s, "C:\\QUIB\\QUIB.CFG", "third\r\n"));
  EXPECT_EQ(testsupport::ReadFile(r.root + "/QUIB/QUIB.CFG"), "second\r\n");
  EXPECT_FALSE(WriteFileAtomic(r.s, "C:\\NOFOLDER\\QUIB.CFG", "x"));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(r.root + "/QUIB"))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  // QUIB.CFG and the batch file; a leftover would make three.
  EXPECT_EQ(left.size(), 2u);
  for (const auto& n : left) EXPECT_EQ(n.find('$'), std::string::npos) << n;

  // A read-only drive: nothing written.
  ProgramRig ro;
  const std::string dir = testsupport::MakeTempDir("quibro");
  testsupport::WriteFile(dir + "/QUIB.CFG", "old");
  ro.m.dos.mount('C', dir, true);
  EXPECT_FALSE(WriteFileAtomic(ro.s, "C:\\QUIB.CFG", "new"));
  EXPECT_EQ(testsupport::ReadFile(dir + "/QUIB.CFG"), "old");
  // One entry means that the failed write left no second file either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  testsupport::RemoveTree(dir);
}

}  // namespace
