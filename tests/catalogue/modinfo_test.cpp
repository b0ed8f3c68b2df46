// The MOD file information reader over small module headers on drive C.
#include "catalogue/modinfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/program_rig.h"
#include "toolkit/buttons.h"

namespace {

using namespace quib;
using testsupport::ProgramRig;

struct ModHeader {
  std::string title = "Test Song";
  std::string tag = "M.K.";
  int songLength31 = 0x2A;  // offset 950
  int songLength15 = 0x07;  // offset 470
  size_t size = 1084 + 1024;
};

std::string ModBytes(const ModHeader& h) {
  std::string b(std::max<size_t>(h.size, 1084), '\0');
  std::copy(h.title.begin(), h.title.end(), b.begin());
  for (int k = 1; k <= 31; ++k) {
    const std::string name = "sample " + std::to_string(k);
    std::copy(name.begin(), name.end(), b.begin() + 20 + 30 * (k - 1));
    b[20 + 30 * (k - 1) + 22] = '\x55';  // the rest of the sample header is not a name
  }
  b[950] = static_cast<char>(h.songLength31);
  b[470] = static_cast<char>(h.songLength15);
  std::copy(h.tag.begin(), h.tag.end(), b.begin() + 1080);
  b.resize(h.size);
  return b;
}

struct ModRig : ProgramRig {
  std::string root = testsupport::MakeTempDir("quibmod");
  ModRig() {
    std::filesystem::create_directories(root + "/MODS");
    m.dos.mount('C', root, false);
    s.settings.modPath = "C:\\MODS\\";
  }
  ~ModRig() { testsupport::RemoveTree(root); }
  void put(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(root + "/MODS/" + name + ".MOD", bytes);
    s.modList.push_back(name);
    s.fileCount = static_cast<int>(s.modList.size()) - 1;
  }
  void list(std::vector<std::string> names) {
    s.modList = {""};
    for (auto& n : names) s.modList.push_back(n);
    s.fileCount = static_cast<int>(names.size());
  }
  // 1 when the list has no file `index` (the cell is beyond the list).
  int read(int index) { return ReadModInfo(s, index) ? 0 : 1; }
};

// The title field as the reader should leave it: cleared, then `text` at
// (69, 3) in colour 9.
std::vector<uint8_t> ExpectedField(const std::string& text) {
  ProgramRig ref;
  FillBox(ref.s, 66, 5, 235, 17, 15);
  int x = 69, y = 3;
  DrawTextFont(ref.s, ref.s.fontRefs.gfxSeg, ref.s.fontRefs.gfxOff, text, x, y, 8, 0, 9);
  std::vector<uint8_t> p;
  for (int yy = 0; yy < 24; ++yy)
    for (int xx = 60; xx < 245; ++xx) p.push_back(ref.px(xx, yy));
  return p;
}

std::vector<uint8_t> Field(const ProgramRig& r) {
  std::vector<uint8_t> p;
  for (int yy = 0; yy < 24; ++yy)
    for (int xx = 60; xx < 245; ++xx) p.push_back(r.px(xx, yy));
  return p;
}

TEST(ModInfo, TagDecidesTheSlotsAndTheSongLength) {
  struct Case {
    std::string tag;
    size_t size;
    int instruments, patterns;
  } cases[] = {
      {"M.K.", 2108, 31, 42}, {"FLT4", 2108, 31, 42}, {"M!K!", 2108, 31, 42},
      {"6CHN", 2108, 15, 7},  {"8CHN", 2108, 15, 7},  {"", 600, 15, 7},  // an old 15-sample file
  };
  for (const Case& c : cases) {
    ModRig r;
    ModHeader h;
    h.tag = c.tag;
    h.size = c.size;
    r.list({});
    r.put("SONG", ModBytes(h));
    EXPECT_EQ(r.read(1), 0);
    EXPECT_EQ(r.s.instrumentCount, c.instruments) << c.tag;
    EXPECT_EQ(r.s.patternCount, c.patterns) << c.tag;
    EXPECT_EQ(r.s.modFileSize, static_cast<int32_t>(c.size));
    EXPECT_EQ(r.s.modTitle[1], std::string("Test Song") + std::string(11, '\0'));
    EXPECT_EQ(r.s.instrumentNames[1], std::string("sample 1") + std::string(14, '\0'));
    if (c.size > 942) {
      EXPECT_EQ(r.s.instrumentNames[31].substr(0, 9), "sample 31");
    }
    EXPECT_EQ(r.s.instrumentNames[31].size(), 22u);
  }
}

TEST(ModInfo, TitleIsTrimmedOfBlanksAndDrawnAtX69) {
  ModRig r;
  ModHeader h;
  h.title = "  Hello World       ";
  r.list({});
  r.put("HELLO", ModBytes(h));
  FillBox(r.s, 60, 0, 245, 24, 3);  // an old title field to be cleared
  EXPECT_EQ(r.read(1), 0);
  EXPECT_EQ(r.s.modTitle[1], "  Hello World       ");
  // The reference is drawn over the same old field.
  ProgramRig ref;
  FillBox(ref.s, 60, 0, 245, 24, 3);
  FillBox(ref.s, 66, 5, 235, 17, 15);
  int x = 69, y = 3;
  DrawTextFont(ref.s, ref.s.fontRefs.gfxSeg, ref.s.fontRefs.gfxOff, "Hello World", x, y, 8, 0, 9);
  EXPECT_EQ(Field(r), Field(ref));
  int nine = 0;
  for (int yy = 3; yy < 19; ++yy)
    for (int xx = 69; xx < 77; ++xx) nine += r.px(xx, yy) == 9;
  EXPECT_GT(nine, 0);  // the H starts at x = 69
}

TEST(ModInfo, NulBytesInTheTitleStayAndDrawAsEmptyCells) {
  ModRig r;
  ModHeader h;
  h.title = std::string("AB\0\0CD", 6);
  r.list({});
  r.put("NULS", ModBytes(h));
  r.read(1);
  EXPECT_EQ(r.s.modTitle[1], std::string("AB\0\0CD", 6) + std::string(14, '\0'));
  EXPECT_EQ(Field(r), ExpectedField(std::string("AB\0\0CD", 6)));
  ProgramRig split;
  FillBox(split.s, 66, 5, 235, 17, 15);
  int x = 69, y = 3;
  DrawTextFont(split.s, split.s.fontRefs.gfxSeg, split.s.fontRefs.gfxOff, "AB", x, y, 8, 0, 9);
  x = 69 + 32;
  DrawTextFont(split.s, split.s.fontRefs.gfxSeg, split.s.fontRefs.gfxOff, "CD", x, y, 8, 0, 9);
  EXPECT_EQ(Field(r), Field(split));
}

TEST(ModInfo, IndexBeyondTheListOnlySetsBeyond) {
  ModRig r;
  r.list({});
  r.put("ONE", ModBytes(ModHeader{}));
  ModHeader two;
  two.title = "Second";
  r.put("TWO", ModBytes(two));
  EXPECT_EQ(r.read(2), 0);  // the last file of the list
  EXPECT_EQ(r.s.modTitle[1].substr(0, 6), "Second");
  // (The music service, which runs first, may redraw the tune box below.)
  const auto screen = r.region(0, 0, 639, 440);
  EXPECT_EQ(r.read(3), 1);
  EXPECT_EQ(r.s.modTitle[1].substr(0, 6), "Second");
  EXPECT_EQ(r.s.instrumentCount, 31);
  EXPECT_EQ(r.region(0, 0, 639, 440), screen);
}

TEST(ModInfo, FilesThatCannotBeReadInFullGiveZerosNotThePreviousValues) {
  enum Kind { Vanished, Empty, Folder, Short };
  struct Case {
    Kind kind;
    int32_t size;
    std::string title;
    std::string name1;
  } cases[] = {
      {Vanished, 0, std::string(20, '\0'), std::string(22, '\0')},
      {Empty, 0, std::string(20, '\0'), std::string(22, '\0')},
      {Folder, 0, std::string(20, '\0'), std::string(22, '\0')},
      {Short, 25, std::string("Cut") + std::string(17, '\0'), std::string("sampl") + std::string(17, '\0')},
  };
  for (const Case& c : cases) {
    ModRig r;
    r.list({});
    ModHeader full;
    full.title = "Previous";
    r.put("FULL", ModBytes(full));
    ModHeader cut;
    cut.title = "Cut";
    cut.size = 25;
    const std::string bytes = ModBytes(cut);
    r.put("ODD", bytes);
    const std::string path = r.root + "/MODS/ODD.MOD";
    if (c.kind != Short) std::filesystem::remove(path);
    if (c.kind == Empty) testsupport::WriteFile(path, "");
    if (c.kind == Folder) std::filesystem::create_directory(path);
    EXPECT_EQ(r.read(1), 0);
    EXPECT_EQ(r.read(2), 0);  // beyond stays 0: the caller still tags the cell
    EXPECT_EQ(r.s.modFileSize, c.size) << c.kind;
    EXPECT_EQ(r.s.modTitle[1], c.title) << c.kind;
    EXPECT_EQ(r.s.instrumentNames[1], c.name1) << c.kind;
    for (int k = 2; k <= 31; ++k) EXPECT_EQ(r.s.instrumentNames[k], std::string(22, '\0')) << c.kind << " " << k;
    EXPECT_EQ(r.s.instrumentCount, 15);
    EXPECT_EQ(r.s.patternCount, 0);
    EXPECT_EQ(Field(r), ExpectedField(c.kind == Short ? "Cut" : "")) << c.kind;
  }
}

}  // namespace

namespace quib_field {

// The title field with its frame and the strip above it: (60, 0)-(244, 23)
// less the interior the reader clears.
std::vector<uint8_t> Surround(const ProgramRig& r) {
  std::vector<uint8_t> p;
  for (int yy = 0; yy < 24; ++yy)
    for (int xx = 60; xx < 245; ++xx)
      if (xx < 66 || xx > 235 || yy < 5 || yy > 17) p.push_back(r.px(xx, yy));
  return p;
}

}  // namespace quib_field

// Real modules have binary titles: block and line glyphs fill the whole
// 16-row cell, taller than the field's interior. A title never marks the
// field's frame or what lies above it, and a later title shows alone.
TEST(ModInfo, BinaryTitlesStayInsideTheField) {
  ModRig r;
  DrawTitleButton(r.s, 1, 1);
  const std::vector<uint8_t> frame = quib_field::Surround(r);
  r.list({});
  struct Case {
    std::string name, title;
  } cases[] = {
      {"BLOCKS", std::string(20, '\xDB')},  // full blocks
      {"LINES", "\xC9\xCD\xCD\xBB\xBA\xB3\xC4\xDF\xDC\xB0\xB1\xB2\xDB\xBA\xC8\xCD\xCD\xBC\xBA\xB3"},
      {"PLAIN", "Plain Song"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModHeader h;
    h.title = c.title;
    r.put(c.name, ModBytes(h));
    ASSERT_EQ(r.read(++index), 0);
    EXPECT_EQ(quib_field::Surround(r), frame) << "the frame as it was drawn";
    // The interior shows this title and nothing of the one before: as a
    // field drawn afresh with this title, clipped to the interior.
    ProgramRig ref;
    DrawTitleButton(ref.s, 1, 1);
    FillBox(ref.s, 66, 5, 235, 17, 15);
    int x = 69, y = 3;
    DrawTextFont(ref.s, ref.s.fontRefs.gfxSeg, ref.s.fontRefs.gfxOff, c.title, x, y, 8, 0, 9);
    for (int yy = 5; yy <= 17; ++yy)
      for (int xx = 66; xx <= 235; ++xx) ASSERT_EQ(r.px(xx, yy), ref.px(xx, yy)) << xx << "," << yy;
  }
}
