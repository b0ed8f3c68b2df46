// Modules of every format the player reads, in the MOD directory: listed
// and told from MOD files on the main screen, accepted by the directory
// dialog, their File Information from the player's library, and named with
// their extension in the play list and on the batch line.
#include "catalogue/formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/main_screen.h"
#include "support/mod_file.h"
#include "support/module_files.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Rig;
using quibrig::TextAt;
using testsupport::CellLeft;
using testsupport::CellTop;
using testsupport::CellX;
using testsupport::CellY;

const std::string kSix = "22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

TEST(ModuleFormats, ThePlayersExtensionsAreAskedOfIt) {
  const std::vector<std::string>& all = quib::ModuleExtensions();
  for (const char* e : {"MOD", "XM", "S3M", "IT", "MTM", "669", "MED", "OKT", "ULT", "STM", "FAR", "PTM", "DBM", "AMF",
                        "PSM", "UMX", "MPT"})
    EXPECT_NE(std::find(all.begin(), all.end(), e), all.end()) << e;
  EXPECT_TRUE(quib::IsModuleFile("SONG.XM     "));
  EXPECT_FALSE(quib::IsModuleFile("README.TXT  "));
  EXPECT_FALSE(quib::IsModuleFile("XM          "));
  EXPECT_EQ(quib::ListName("SONG.MOD    "), "SONG");
  EXPECT_EQ(quib::ListName("SONG.XM     "), "SONG.XM");
  EXPECT_EQ(quib::FileNameOf("SONG"), "SONG.MOD");
  EXPECT_EQ(quib::FileNameOf("SONG.XM"), "SONG.XM");
}

struct Formats : ::testing::Test {
  Rig rig;
  std::string why;
  void TearDown() override { EXPECT_TRUE(rig.finished()) << "the run ended before its timeline"; }
  void SetUp() override {
    rig.write("MODS/SONG.MOD", testsupport::ModFile("Mod Song").str());
    rig.write("MODS/SONG.XM", testsupport::XmFile("Xm Song", {"Lead", "Bass drum"}, 3));
    rig.write("MODS/TUNE.S3M", testsupport::S3mFile("S3m Tune", {"Piano"}));
    rig.write("MODS/LONGNAME.IT", testsupport::ItFile("It Song", {"Strings", "Choir", "Flute"}, 2));
    rig.write("MODS/BROKEN.XM", "Extended Module: but nothing after it");
    rig.write("MODS/README.TXT", "not a module");
    rig.write("QUIB/QUIB.CFG", "C:\\MODS\\\r\n" + kSix);
    rig.quietMusic();
    rig.at(1.0);
  }
};

// Sorted by list name: BROKEN.XM, LONGNAME.IT, SONG, SONG.XM, TUNE.S3M; the
// extension kept in the cell, the base cut instead.
TEST_F(Formats, EveryFormatIsListedAndToldFromAModFile) {
  rig.check([&](pc::Machine& m) {
    const char* cells[] = {"BROKE.XM", "LONGN.IT", "SONG    ", "SONG.XM ", "TUNE.S3M"};
    for (int cell = 1; cell <= 5; ++cell)
      EXPECT_TRUE(TextAt(m, CellLeft(cell), CellTop(cell), cells[cell - 1], 6, 15, false, 8, &why))
          << cell << ": " << why;
    EXPECT_EQ(quibrig::CountColour(m, CellLeft(6) - 5, CellTop(6) - 3, CellLeft(6) + 67, CellTop(6) + 20, 15), 73 * 24)
        << "README.TXT is not listed";
  });
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
}

// File Information of an XM file: the values its library reads.
TEST_F(Formats, FileInformationOfAnotherFormatComesFromThePlayersLibrary) {
  rig.click(CellX(4), CellY(4)).wait(0.2).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 69, 3, "Xm Song", 9, -1, false, 8, &why)) << why;
  });
  rig.click(30, 10).wait(0.3).check([&](pc::Machine& m) {  // Title: File Information
    EXPECT_TRUE(TextAt(m, 110, 105, "Title: Xm Song", 14, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 125, "Patterns: 3", 14, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 410, 125, "Instruments: 2", 14, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 165, " 1) Lead", 10, -1, true, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 110, 175, " 2) Bass drum", 10, -1, true, 8, &why)) << why;
  });
  rig.key(13, 0x1C).wait(0.3);
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
}

// A file of a module's extension that the library refuses: listed, its size
// and nothing else, never bytes shown as names.
TEST_F(Formats, AFileTheLibraryRefusesShowsNoNames) {
  rig.click(CellX(1), CellY(1)).wait(0.2);
  rig.click(30, 10).wait(0.3).check([&](pc::Machine& m) {
    EXPECT_TRUE(TextAt(m, 110, 105, "Title: ", 14, -1, false, 8, &why)) << why;
    EXPECT_TRUE(TextAt(m, 410, 125, "Instruments: 0", 14, -1, false, 8, &why)) << why;
    EXPECT_EQ(quibrig::CountColour(m, 110, 165, 300, 180, 10), 0) << "no instrument lines";
  });
  rig.key(13, 0x1C).wait(0.3);
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
}

// Tagged XM, MOD and IT: the play list names each as the list does, the
// batch line plays the file by its name with its extension.
TEST_F(Formats, ThePlayListAndTheBatchLineNameTheFileWithItsExtension) {
  rig.click(CellX(4), CellY(4)).click(CellX(3), CellY(3)).click(CellX(2), CellY(2));
  rig.click(40, 410);  // Play Song
  EXPECT_EQ(rig.run("X", 5.0), quibrig::Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "LONGNAME.IT\r\nSONG\r\nSONG.XM\r\n");
  EXPECT_NE(rig.read("QUIB/0.bat").find("\r\nWowii C:\\MODS\\LONGNAME.IT /H:22000 /I:7 /B:31000 /PRO >nul\r\n"),
            std::string::npos)
      << rig.read("QUIB/0.bat");
}

// A folder of XM files alone is a MOD directory for the dialog.
TEST(FormatsDirectory, AFolderOfOtherFormatsIsAccepted) {
  Rig rig;
  rig.write("XMS/ONLY.XM", testsupport::XmFile("Only", {"Lead"}));
  rig.write("QUIB/QUIB.CFG", "C:\\\r\n" + kSix);
  rig.mods("", {"A.MOD"});
  rig.quietMusic();
  rig.at(1.0).click(150, 410).wait(0.2).type("C:\\XMS").enter().wait(0.5);
  std::string why;
  rig.check([&](pc::Machine& m) { EXPECT_TRUE(TextAt(m, 12, 34, "ONLY.XM ", 6, 15, false, 8, &why)) << why; });
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\XMS\\\r\n" + kSix);
}

}  // namespace
