// `make install`: every file where the desktop looks for it, the icon at
// each size of the theme as the window shows it, the entry and metadata
// valid by the desktop's own checkers, and a launcher that runs from there.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/icon_art.h"
#include "host/png.h"
#include "pc/font.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

TEST(Install, EveryFileUnderDestdirAndPrefix) {
  const std::string dir = testsupport::MakeTempDir("quibinstall");
  std::string out;
  ASSERT_EQ(testsupport::Run({QUIB_CMAKE, "--install", QUIB_BUILD_DIR, "--prefix", "/opt/q"}, &out,
                             {"DESTDIR=" + dir + "/stage"}, 120000),
            0)
      << out;
  const std::string root = dir + "/stage/opt/q";
  const std::string id = QUIB_APP_ID;
  for (const std::string& f :
       std::vector<std::string>{"bin/quib", "share/quib/QUIB/QUIB.EXE", "share/quib/QUIB/WOWII.EXE",
                                "share/quib/QUIB/Music.000", "share/quib/QUIB/Sounds.000", "share/quib/demo/CANON.MOD",
                                "share/applications/" + id + ".desktop", "share/metainfo/" + id + ".metainfo.xml",
                                "share/man/man1/quib.1.gz", "share/doc/quib/copyright", "share/doc/quib/changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(root + "/" + f)) << f;
  // The manual page and the changelog compressed, as they are in the source.
  for (const char* doc : {"man/man1/quib.1", "doc/quib/changelog"}) {
    const std::string source = std::string(QUIB_SOURCE_DIR) + "/docs/" + fs::path(doc).filename().string();
    ASSERT_EQ(testsupport::Run({"gzip", "-dc", root + "/share/" + doc + ".gz"}, &out), 0) << doc;
    EXPECT_TRUE(out == testsupport::ReadFile(source)) << doc;
  }
  EXPECT_FALSE(fs::exists(dir + "/opt")) << "nothing outside DESTDIR";

  // The icons: the icon's art at each size, from the program's own font.
  const uint8_t* glyph = &pc::InstalledBiosFonts().f16[uint8_t(host::kIconLetter) * 16];
  for (int size : host::kIconSizes) {
    const std::string s = std::to_string(size);
    const std::string file = root + "/share/icons/hicolor/" + s + "x" + s + "/apps/quib.png";
    std::vector<uint32_t> rgb;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPng(file, rgb, w, h)) << file;
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
    EXPECT_TRUE(rgb == host::IconPixels(size, glyph)) << file;
  }

  // The launcher from there finds its data beside it.
  ASSERT_EQ(testsupport::Run({root + "/bin/quib", "--version"}, &out), 0);
  EXPECT_EQ(out, "quib (Quib-Ma-Dunk) 1.3\n");
  ASSERT_EQ(testsupport::Run({root + "/bin/quib", "--headless", "--drive-c", dir + "/c", "--run", "DIR C:\\QUIB"}, &out,
                             {"HOME=" + dir}),
            0);
  EXPECT_NE(out.find("MUSIC    000"), std::string::npos) << out;
  testsupport::RemoveTree(dir);
}

TEST(Install, TheDesktopEntryAndMetadataValidate) {
  const std::string src = std::string(QUIB_SOURCE_DIR) + "/desktop/" + QUIB_APP_ID;
  std::string out;
  if (testsupport::FindProgram("desktop-file-validate").empty()) {
    std::printf("desktop-file-validate is not installed (desktop-file-utils): the entry is not validated\n");
  } else {
    EXPECT_EQ(testsupport::Run({"desktop-file-validate", src + ".desktop"}, &out), 0) << out;
    EXPECT_EQ(out, "") << "no hints either";
  }
  if (testsupport::FindProgram("appstreamcli").empty()) {
    std::printf("appstreamcli is not installed (appstream): the metadata is not validated\n");
  } else {
    EXPECT_EQ(testsupport::Run({"appstreamcli", "validate", "--no-net", src + ".metainfo.xml"}, &out), 0) << out;
  }
  // The two name each other and the icon the theme holds.
  const std::string entry = testsupport::ReadFile(src + ".desktop");
  EXPECT_NE(entry.find("\nIcon=quib\n"), std::string::npos);
  // Files opened from a file manager are handed over, and the module types
  // are declared, in the entry and the metadata alike.
  EXPECT_NE(entry.find("\nExec=quib %F\n"), std::string::npos);
  const std::string metadata = testsupport::ReadFile(src + ".metainfo.xml");
  for (const char* type : {"audio/x-mod", "audio/x-xm", "audio/x-s3m", "audio/x-it", "audio/x-stm"}) {
    EXPECT_NE(entry.find(std::string(type) + ";"), std::string::npos) << type;
    EXPECT_NE(metadata.find(std::string("<mediatype>") + type + "</mediatype>"), std::string::npos) << type;
  }
  EXPECT_NE(entry.find("\nMimeType="), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(src + ".metainfo.xml")
                .find(std::string("<launchable type=\"desktop-id\">") + QUIB_APP_ID + ".desktop</launchable>"),
            std::string::npos);
}

}  // namespace
