// The window's title as QUIB sets it: the long host name of the file tagged
// last, in code page 437; the emulated screen is not touched by it.
#include <gtest/gtest.h>

#include <string>

#include "support/main_screen.h"
#include "support/quib_rig.h"

namespace {

using quibrig::Rig;
using testsupport::CellX;
using testsupport::CellY;

TEST(WindowTitle, SaysTheLongNameOfTheFileTaggedLast) {
  Rig rig;
  rig.mods("MODS", {"Caf\xc3\xa9 del Mar.mod", "Lorn Vale.mod", "SHORT.MOD"});
  rig.write("QUIB/QUIB.CFG", "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
  rig.quietMusic();
  std::vector<std::string> titles;
  auto title = [&](pc::Machine& m) { titles.push_back(m.windowTitle()); };
  rig.at(1.0).check(title);
  // The cells in name order: CAFEDE~1, LORNVA~1, SHORT.
  rig.click(CellX(2), CellY(2)).wait(0.2).check(title);
  rig.click(CellX(1), CellY(1)).wait(0.2).check(title);
  rig.click(CellX(3), CellY(3)).wait(0.2).check(title);
  rig.click(CellX(3), CellY(3)).wait(0.2).check(title);  // untagged: still the one tagged last
  EXPECT_EQ(rig.run("X", 0.1), quibrig::Ended::SessionEnd);
  EXPECT_EQ(titles, (std::vector<std::string>{"", "Lorn Vale.mod", "Caf\x82 del Mar.mod", "SHORT.MOD", "SHORT.MOD"}));
}

}  // namespace
