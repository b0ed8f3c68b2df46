// QUIB.CFG: what the reader makes of files as people and the program write
// them, what the writer puts in them, and the option text for the player.
#include "settings/config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "flow/state.h"
#include "settings/dialog.h"
#include "support/quib_rig.h"
#include "toolkit/display.h"
#include "toolkit/text.h"

namespace {

using quibrig::Rig;

constexpr char kFile[] = "C:\\QUIB\\QUIB.CFG";

struct Config : ::testing::Test {
  Rig rig;
  quib::State s{rig.machine(), ""};
  quib::Settings& t = s.settings;
  void Load(const std::string& text) {
    rig.write("QUIB/QUIB.CFG", text);
    quib::LoadSettings(s, kFile);
  }
  std::vector<std::string> Values() {
    return {t.modPath, t.frequency, t.interrupt, t.dmaBuffer, t.sbType, t.sbProFilter, t.spectrumAnalyzer};
  }
};

TEST(Fields, ReadByTheInputFieldRules) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"   lead\r\n", {"lead"}},
      {"trail   \r\n", {"trail   "}},
      {"22,000\r\n7\r\n", {"22", "000", "7"}},
      {"\"22,000\"\r\n7\r\n", {"22,000", "7"}},
      {"  \"q\" junk,next\r\n", {"q", "next"}},
      {"\"open\r\nnext\r\n", {"open", "next"}},
      {"in\"side\r\n", {"in\"side"}},
      {"\r\n\r\nx\r\n", {"", "", "x"}},
      {"a,\r\n", {"a", ""}},
      {std::string("n\0l\xFF\r\n", 6), {std::string("n\0l\xFF", 4)}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(quib::ParseFields(c.text, 9), c.fields) << c.text;
  EXPECT_EQ(quib::ParseFields("a\r\nb\r\nc\r\n", 2), (std::vector<std::string>{"a", "b"}));
}

TEST_F(Config, NoFileGivesTheDefaultsAndKeepsThePath) {
  t.modPath = "C:\\";
  t.frequency = "1";
  quib::LoadSettings(s, kFile);
  EXPECT_EQ(Values(), (std::vector<std::string>{"C:\\", "22000", "7", "31000", "SB PRO", "Off", "Off"}));
  quib::BuildPlayerOptions(s);
  EXPECT_EQ(s.playerOptions, "/H:22000 /I:7 /B:31000 /PRO");
}

TEST_F(Config, EdgeCasesOfFilesWrittenByHand) {
  struct Case {
    std::string text;
    std::vector<std::string> values;
    std::string options;
  } cases[] = {
      {"C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\non\r\nOff\r\n",
       {"C:\\MODS\\", "22000", "7", "31000", "SB PRO", "on", "Off"},
       "/H:22000 /I:7 /B:31000 /PRO"},
      {"C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB   \r\nN/A\r\nOff\r\n",
       {"C:\\MODS\\", "22000", "7", "31000", "SB   ", "N/A", "Off"},
       "/H:22000 /I:7 /B:31000 /SB"},
      {"C:\\MODS\\\r\n22,000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n",
       {"C:\\MODS\\", "22", "000", "7", "31000", "SB PRO", "Off"},
       "/H:22 /I:000 /B:7 /PRO"},
      {"  C:\\MODS\\\r\n   11025\r\n5\r\n8000\r\nSB PRO\r\nOn\r\nOn\r\n",
       {"C:\\MODS\\", "11025", "5", "8000", "SB PRO", "On", "On"},
       "/H:11025 /I:5 /B:8000 /PRO /FLT /S"},
      {"C:\\MODS\\\r\n22000 \r\n7\r\n31000\r\nSB PRO\r\nOn  \r\nOn \r\n",
       {"C:\\MODS\\", "22000 ", "7", "31000", "SB PRO", "On  ", "On "},
       "/H:22000  /I:7 /B:31000 /PRO /FLT /S"},
      // The interpreter's redirection and pipe characters never reach the
      // batch file's player line: each player setting is cut at the first.
      {"C:\\A>B\\\r\n22050 >QUIB.CFG\r\n5|more\r\n<in\r\nSB>\r\nOn<\r\nOn|x\r\n",
       {"C:\\A>B\\", "22050 ", "5", "", "SB", "On", "On"},
       "/H:22050  /I:5 /B: /SB /FLT /S"},
      // Fewer than seven values: the rest keep their defaults.
      {"D:\\X\\\r\n11025\r\n",
       {"D:\\X\\", "11025", "7", "31000", "SB PRO", "Off", "Off"},
       "/H:11025 /I:7 /B:31000 /PRO"},
      {"", {"C:\\", "22000", "7", "31000", "SB PRO", "Off", "Off"}, "/H:22000 /I:7 /B:31000 /PRO"},
  };
  for (const Case& c : cases) {
    t = quib::Settings{};
    Load(c.text);
    EXPECT_EQ(Values(), c.values) << c.text;
    quib::BuildPlayerOptions(s);
    EXPECT_EQ(s.playerOptions, c.options) << c.text;
  }
}

TEST_F(Config, DamagedFilesLoadWithinBounds) {
  // Binary bytes without line ends.
  std::string binary;
  for (int i = 0; i < 3000; ++i)
    binary.push_back(static_cast<char>((i * 37 + 11) % 256 == 10 ? 0 : (i * 37 + 11) % 256));
  Load(binary);
  for (const std::string& v : Values()) EXPECT_LE(v.size(), quib::kMaxFieldLength);
  // A first line of a megabyte: its value is cut, and the lines after it
  // are still read.
  Load(std::string(1 << 20, 'A') + "\r\n22050\r\n5\r\n8000\r\nSB\r\nN/A\r\nOn\r\n");
  EXPECT_EQ(t.modPath, std::string(quib::kMaxFieldLength, 'A'));
  EXPECT_EQ(t.frequency, "22050");
  EXPECT_EQ(t.spectrumAnalyzer, "On");
}

TEST_F(Config, WrittenSevenLinesByteForByte) {
  t.modPath = "C:\\MODS\\";
  ASSERT_TRUE(quib::SaveSettings(s, kFile));
  EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n");
  // Nothing else is left beside it.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(rig.host("QUIB"))) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST_F(Config, ValuesThatTheReaderWouldSplitAreQuotedAndReadBackIntact) {
  struct Case {
    std::string value, line, readBack;
  } cases[] = {
      {"22,000", "\"22,000\"", "22,000"},    // a comma: quoted
      {" 7", "\" 7\"", " 7"},                // a leading blank: quoted
      {"in\"side", "in\"side", "in\"side"},  // a double quote inside: as it is
      {"\"lead", "lead", "lead"},            // a leading double quote cannot be kept
      {"a\"b,c", "\"ab,c\"", "ab,c"},        // both: the double quotes go, the comma stays
      {"31000   ", "31000   ", "31000   "},  // trailing blanks: as they are
  };
  for (const Case& c : cases) {
    t = quib::Settings{};
    t.modPath = "C:\\MODS\\";
    t.frequency = c.value;
    ASSERT_TRUE(quib::SaveSettings(s, kFile));
    EXPECT_EQ(rig.read("QUIB/QUIB.CFG"), "C:\\MODS\\\r\n" + c.line + "\r\n7\r\n31000\r\nSB PRO\r\nOff\r\nOff\r\n")
        << c.value;
    t = quib::Settings{};
    quib::LoadSettings(s, kFile);
    EXPECT_EQ(t.frequency, c.readBack) << c.value;
    EXPECT_EQ(t.interrupt, "7") << "the later values stay on their lines";
    EXPECT_EQ(t.spectrumAnalyzer, "Off");
  }
}

TEST_F(Config, AFileThatCannotBeWrittenKeepsItsOldContents) {
  rig.write("RO/QUIB.CFG", "old\r\n");
  rig.machine().dos.mount('D', rig.host("RO"), true);
  t.modPath = "C:\\NEW\\";
  EXPECT_FALSE(quib::SaveSettings(s, "D:\\QUIB.CFG"));
  EXPECT_EQ(rig.read("RO/QUIB.CFG"), "old\r\n");
}

TEST_F(Config, PanelShowsTheValuesAsRead) {
  Load("C:\\MODS\\\r\n22000\r\n7\r\n31000\r\nSB PRO\r\non\r\nOff\r\n");
  rig.call([&] {
    quib::SetGraphicsMode(s);
    quib::GetRomFonts(s, s.fontRefs);
    quib::DrawSettingsPanel(s, false);
  });
  std::string why;
  EXPECT_TRUE(quibrig::TextAt(rig.machine(), 430, 450, "SB Pro output filter is: on", 7, 9, true, 7, &why)) << why;
}

}  // namespace
