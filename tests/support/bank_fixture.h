// Small voice files and a drive holding the clip bank, for the tests of the
// effects and the title screen.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/state.h"
#include "pc/machine.h"
#include "sfx/sfx.h"
#include "sounddrv/kit.h"

namespace sfxtest {

inline void Put24(std::vector<uint8_t>& v, size_t n) {
  v.push_back(n & 0xFF);
  v.push_back(n >> 8 & 0xFF);
  v.push_back(n >> 16 & 0xFF);
}

// The 26-byte header with `ident` as its identifying text and `offset` as
// the first block's offset.
inline std::vector<uint8_t> Header(const std::string& ident = "Creative Voice File", unsigned offset = 26) {
  std::vector<uint8_t> v(ident.begin(), ident.end());
  v.resize(19, ' ');
  v.push_back(0x1A);
  v.push_back(offset & 0xFF);
  v.push_back(offset >> 8 & 0xFF);
  v.push_back(0x0A);
  v.push_back(0x01);
  v.push_back(0x29);
  v.push_back(0x11);
  return v;
}

// A type 1 sound block: `samples` of a loud square wave at the time
// constant's rate.
inline void SoundBlock(std::vector<uint8_t>& v, size_t samples, uint8_t tc = 131) {
  v.push_back(1);
  Put24(v, samples + 2);
  v.push_back(tc);
  v.push_back(0);
  for (size_t i = 0; i < samples; ++i) v.push_back(i / 8 % 2 ? 0x20 : 0xE0);
}

// A whole voice file: header, one sound block, terminator.
inline std::vector<uint8_t> VoiceFile(size_t samples, uint8_t tc = 131,
                                      const std::string& ident = "Creative Voice File") {
  std::vector<uint8_t> v = Header(ident);
  SoundBlock(v, samples, tc);
  v.push_back(0);
  return v;
}

inline int Status(quib::State& s, int& rate) {
  int type = 0;
  return quib::SbStatus(s, type, rate);
}
inline int Status(quib::State& s) {
  int rate = 0;
  return Status(s, rate);
}

// A machine with drive C: on a fresh host folder, the program directory
// C:\, the clip table filled and every mixed frame kept, as the devices
// make them (before the output's coupling, which would leave a tail after
// every clip).
class BankTest : public ::testing::Test {
 protected:
  explicit BankTest(pc::MachineConfig config = {.acCoupled = false}) : m(config, nullptr), s(m, "") {}

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        "quib_sfx_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid());
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    m.dos.mount('C', dir.string(), false);
    s.programDir = "C:\\";
    quib::FillClipTable(s);
    m.mixer.sink = [this](const int16_t* frames, size_t n) { audio.insert(audio.end(), frames, frames + 2 * n); };
  }
  void TearDown() override {
    m.mixer.sink = nullptr;
    std::filesystem::remove_all(dir);
  }

  static std::filesystem::path BuiltBank() { return std::filesystem::path(QUIB_DATA_DIR) / "QUIB" / "Sounds.000"; }
  static std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The built bank, cut to `size` bytes when given.
  void InstallBank(size_t size = SIZE_MAX) {
    std::vector<uint8_t> bank = ReadAll(BuiltBank());
    ASSERT_EQ(bank.size(), 91175u);
    if (size < bank.size()) bank.resize(size);
    WriteBank(bank);
  }
  void WriteBank(const std::vector<uint8_t>& bank) {
    std::ofstream out(dir / "Sounds.000", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
  }
  void InitCard() {
    int port = 0, irq = 0;
    ASSERT_EQ(quib::VoiceInit(s, port, irq), 0);
  }
  void Advance(uint64_t us) { m.sleepUntil(m.clock.now() + us); }
  // The loudest sample mixed since `from` (an index into `audio`).
  int Peak(size_t from = 0) const {
    int peak = 0;
    for (size_t i = from; i < audio.size(); ++i) peak = std::max(peak, std::abs(int(audio[i])));
    return peak;
  }

  pc::Machine m;
  quib::State s;
  std::filesystem::path dir;
  std::vector<int16_t> audio;
};

}  // namespace sfxtest
