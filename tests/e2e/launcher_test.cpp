// The shipped launcher's interpreter: the programs it ships and no other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Puts a file named MACHTEST.EXE into the program folder and asks for it with --run, to show that
// being on the drive does not make a program runnable.
TEST(Launcher, KnowsNoTestProgram) {
  const std::string dir = MakeTempDir("quiblauncher");
  fs::create_directories(dir + "/C/QUIB");
  WriteFile(dir + "/C/QUIB/MACHTEST.EXE", "MZ test\r\n");
  WriteFile(dir + "/script.txt", "wait 1\nquit\n");
  std::string out;
  ASSERT_EQ(testsupport::Run({QUIB_BINARY, "--headless", "--drive-c", dir + "/C", "--script", dir + "/script.txt",
                              "--run", "MACHTEST TEXT a"},
                             &out),
            0)
      << out;
  // Comparing the whole output also rules out any other message; the launcher itself still ends
  // with 0.
  EXPECT_EQ(out, "C:\\QUIB>MACHTEST TEXT a\nBad command or file name\n");
  RemoveTree(dir);
}

}  // namespace
