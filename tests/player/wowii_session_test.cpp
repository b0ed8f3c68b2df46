// WOWII in a whole session, run by a batch file as the front end writes it:
// its output to NUL, its sound in the recording, and the batch going on
// after a song it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "host/session.h"
#include "host/wav.h"
#include "player_rig.h"

namespace {

namespace fs = std::filesystem;

TEST(WowiiSession, BatchLinesPlayRefuseAndGoOn) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("wowii-session-" + std::to_string(rd()));
  // The front end writes its batch file into its own folder, where the
  // session's command interpreter starts.
  fs::create_directories(dir / "C" / "QUIB");
  fs::copy_file(playertest::DemoDir() / "ELISE.MOD", dir / "C" / "ELISE.MOD");
  {
    std::ofstream bat(dir / "C" / "QUIB" / "0.BAT", std::ios::binary);
    bat << "Echo off\r\n"
           "Wowii C:\\ELISE.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\n"
           "Wowii C:\\NOSUCH.MOD /H:22000 /I:7 /B:31000 /PRO >nul\r\n"
           "Echo batch done\r\n";
  }
  host::SessionOptions o;
  o.driveC = (dir / "C").string();
  o.startQuib = false;
  o.firstCommand = "0";
  o.echoTranscript = false;
  o.recordFile = (dir / "rec.wav").string();
  int line = 0;
  std::string error;
  // Esc after ten seconds of the song.
  ASSERT_TRUE(host::ParseScript("wait 10\nkey Esc\nwait 5\n", o.script, line, error)) << error;
  o.hasScript = true;
  host::SessionResult r = host::RunSession(o);

  bool refused = false, done = false;
  for (const std::string& l : r.transcript) {
    refused |= l.find("WOWII: Cannot open C:\\NOSUCH.MOD (file not found)") != std::string::npos;
    done |= l.find("batch done") != std::string::npos;
  }
  EXPECT_TRUE(refused);
  EXPECT_TRUE(done);

  std::vector<int16_t> wav;
  int rate = 0;
  ASSERT_TRUE(host::ReadWav(o.recordFile, wav, rate));
  ASSERT_GE(wav.size(), size_t(44100 * 2 * 12));
  // The song sounds until Esc and is silent from then on.
  double loud = 0, after = 0;
  for (size_t i = 44100 * 2; i < 44100 * 2 * 9; ++i) loud += std::abs(wav[i]);
  for (size_t i = size_t(44100 * 2 * 10.2); i < wav.size(); ++i) after += std::abs(wav[i]);
  EXPECT_GT(loud / (44100 * 2 * 8), 100.0);
  EXPECT_EQ(after, 0.0);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
