// Every file the main screen lists can be played: a host file whose name
// holds '%' is listed by an alias without it, so the line the batch file
// gets names the file itself and not the interpreter's %1.
#include <gtest/gtest.h>

#include "support/main_screen.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Ended;
using quibrig::Rig;
using testsupport::CellX;
using testsupport::CellY;

constexpr char kConfig[] = "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n";

TEST(BatchNames, APercentNameIsPlayedByItsAlias) {
  Rig rig;
  rig.mods("MODS", {"%1.mod", "BETA.MOD"});
  rig.write("QUIB/QUIB.CFG", kConfig);
  rig.quietMusic();
  rig.at(1.0).click(CellX(1), CellY(1));  // the first name in the list: 1~1
  rig.click(40, 410);                     // Play Song
  EXPECT_EQ(rig.run("X", 5.0), Ended::Exit);
  EXPECT_EQ(rig.read("QUIB/QuibPlay.Lst"), "1~1\r\n");
  EXPECT_EQ(rig.read("QUIB/0.bat"),
            "Echo off\r\nWowii C:\\MODS\\1~1.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\nQuib S.2.0.2.1\r\n");
}

}  // namespace
