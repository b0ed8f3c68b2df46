#include "host/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/host_path.h"
#include "common/machine_ref.h"
#include "common/text.h"
#include "dosio/dosfiles.h"
#include "flow/playoff.h"
#include "flow/quib.h"
#include "host/headless.h"
#include "host/host_os.h"
#include "host/sdl_host.h"
#include "host/wav.h"
#include "pc/dos_codepage.h"
#include "pc/machine.h"
#include "player/wowii.h"
#include "settings/config.h"
#include "shell/interpreter.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// The program's settings file, read and written through the machine's DOS
// as the program itself does.
const char kConfigFile[] = "C:\\QUIB\\QUIB.CFG";
const char kPlayListFile[] = "C:\\QUIB\\QuibPlay.Lst";

// The settings in the file, read through the machine's DOS as the program
// reads it, the defaults for what it lacks.
quib::Settings ReadSettings(pc::Machine& m) {
  quib::MachineRef ref(m);
  std::vector<uint8_t> bytes;
  quib::ReadFileBytes(ref, kConfigFile, 0, size_t{1} << 20, bytes);
  return quib::SettingsFromText(std::string(bytes.begin(), bytes.end()));
}

// Whether a MOD directory is on drive M:, the --mods folder of one start.
bool OnDriveM(const std::string& modPath) {
  return modPath.size() >= 2 && (modPath[0] == 'M' || modPath[0] == 'm') && modPath[1] == ':';
}

// Makes `modPath` the MOD directory as the directory dialog does: the
// file's first line, the six settings unchanged. The one it replaced.
std::string ChooseModPath(pc::Machine& m, const std::string& modPath) {
  quib::Settings t = ReadSettings(m);
  std::string before = t.modPath;
  t.modPath = modPath;
  // Saved as the program saves it, so that a session killed meanwhile
  // leaves the old file or the new one.
  quib::MachineRef ref(m);
  if (!quib::WriteFileAtomic(ref, kConfigFile, quib::SettingsFileText(t)))
    std::fprintf(stderr, "quib: cannot write %s; the MOD directory stays %s\n", kConfigFile, before.c_str());
  return before;
}

// The MOD directory a --mods start leaves in QUIB.CFG. M:\ was for this
// start only, and so is any folder of M:, which the next start may not
// have: a session that ends on one of M: goes back to the last folder off
// M: the user chose, noted as each is saved, else to the one of before.
class ModPathChoices {
 public:
  ModPathChoices(std::string before, std::string start) : before_(std::move(before)), start_(std::move(start)) {}
  void noteSaved(const std::string& modPath) {
    if (!OnDriveM(modPath)) lastOffM_ = modPath;
  }
  std::string kept(const std::string& after) const {
    if (!OnDriveM(after)) return after;
    if (!lastOffM_.empty()) return lastOffM_;
    // Nothing chosen but this start's own: the file as it was, even one
    // that a session ended without cleaning up left on M:.
    if (after == start_) return before_;
    return OnDriveM(before_) ? quib::Settings().modPath : before_;
  }

 private:
  std::string before_, start_, lastOffM_;
};

// The files to open as the play list of a run that starts at once, each
// by the name the main screen's list gives it (its 8.3 name on M:); the
// run's settings are those QUIB.CFG holds now.
void ListOpenedFiles(pc::Machine& m, const std::vector<std::string>& hostNames) {
  pc::Dos& dos = m.dos;
  std::string list;
  for (const std::string& host : hostNames) {
    std::string dosPath;
    if (dos.shortPathName("M:\\" + pc::dosname::hostToCodePage(host), dosPath) != 0) continue;
    // As the main screen's list names it: a MOD file by its base.
    std::string name = dosPath.substr(dosPath.rfind('\\') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".MOD") == 0) name.resize(name.size() - 4);
    list += name + "\r\n";
  }
  quib::MachineRef ref(m);
  if (!quib::WriteFileAtomic(ref, kPlayListFile, list) ||
      !quib::WriteFileAtomic(ref, std::string("C:\\QUIB\\") + quib::kRunSettingsFile,
                             quib::SettingsFileText(ReadSettings(m))))
    std::fprintf(stderr, "quib: cannot write the play list in C:\\QUIB\n");
}

}  // namespace

std::string DefaultDataDir() {
  // Where `make install` puts it (PREFIX/bin/quib, PREFIX/share/quib), or
  // beside the launcher (a moved build), else where this build wrote it.
  std::error_code ec;
  const fs::path exe = common::HostPath(os::ExecutablePath());
  if (!exe.empty()) {
    for (const fs::path& dir :
         {exe.parent_path().parent_path() / "share" / "quib", exe.parent_path() / "share" / "quib"})
      if (fs::is_directory(dir / "QUIB", ec)) return common::Utf8Of(dir);
  }
  return QUIB_DATA_DIR;
}

SessionResult RunSession(const SessionOptions& options) {
  SessionResult result;
  std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
  std::string error;
  if (!SeedDriveC(options.driveC, dataDir, error, options.onSeedStep)) {
    std::fprintf(stderr, "quib: %s\n", error.c_str());
    result.exitCode = 2;
    return result;
  }

  ScriptPlayer player = options.hasScript ? ScriptPlayer(options.script) : ScriptPlayer();
  std::unique_ptr<HeadlessHost> headless;
  std::unique_ptr<SdlHost> window;
  pc::Host* host = nullptr;
  ScriptPlayer* script = nullptr;
  if (options.headless) {
    headless = std::make_unique<HeadlessHost>(std::move(player));
    host = headless.get();
    script = &headless->script();
  } else {
    WindowOptions wo = options.window;
    if (!options.stateDir.empty()) wo.stateFile = options.stateDir + "/window";
    wo.audio = options.sound;
    window = std::make_unique<SdlHost>(wo, std::move(player));
    if (!window->open(error)) {
      std::fprintf(stderr, "quib: %s\n", error.c_str());
      result.exitCode = 2;
      return result;
    }
    host = window.get();
    script = &window->script();
  }

  pc::MachineConfig config;
  config.realTime = !options.headless;
  config.mouse = options.mouse;
  config.sound = options.sound;
  auto m = std::make_unique<pc::Machine>(config, host);
  m->dos.setStateDir(options.stateDir);
  if (options.onMachine) options.onMachine(*m);
  m->dos.mount('C', options.driveC, false);
  for (const auto& mt : options.mounts) m->dos.mount(mt.letter, mt.dir, mt.readOnly);
  m->dos.setDrive('C');
  m->dos.changeDir("C:\\QUIB");
  const bool mods = !options.startModPath.empty();
  ModPathChoices choices(mods ? ChooseModPath(*m, options.startModPath) : std::string(), options.startModPath);
  // Each choice as QUIB saves it (the directory dialog saves at once), so
  // that a later one on M: in the same run does not hide it.
  if (mods)
    m->dos.onRenamed = [&choices, &m](const std::string& path) {
      if (path == kConfigFile) choices.noteSaved(ReadSettings(*m).modPath);
    };
  if (!options.openFiles.empty()) ListOpenedFiles(*m, options.openFiles);

  m->vga.onLine = [&](const std::string& line) {
    result.transcript.push_back(line);
    if (options.headless && options.echoTranscript) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      std::fflush(stdout);
    }
  };
  script->onShot = [&](pc::Machine& mm, const std::string& file, bool pointer) {
    if (options.onShot) {
      options.onShot(file, mm);
    } else if (!SaveScreenshot(mm, file, pointer)) {
      std::fprintf(stderr, "quib: cannot write %s\n", file.c_str());
    }
  };

  WavWriter wav;
  bool recording = false;
  if (!options.recordFile.empty()) {
    recording = wav.open(options.recordFile);
    if (!recording) {
      std::fprintf(stderr, "quib: cannot write %s: %s\n", options.recordFile.c_str(), wav.error().c_str());
      result.exitCode = 2;
      return result;
    }
  }
  SdlHost* win = window.get();
  bool recordingFailed = false;
  m->mixer.sink = [&wav, &recordingFailed, &options, recording, win](const int16_t* frames, size_t n) {
    if (recording && !recordingFailed) {
      wav.write(frames, n);
      if (wav.failed()) {
        // Said once, when it happens; the session goes on without it.
        recordingFailed = true;
        std::fprintf(stderr, "quib: recording to %s failed: %s\n", options.recordFile.c_str(), wav.error().c_str());
      }
    }
    if (win) win->queueAudio(frames, n);
  };

  shell::Interpreter interp(*m);
  interp.registerProgram("QUIB", [](pc::Machine& mm, const std::string& tail) { return quib::QuibMain(mm, tail); });
  interp.registerProgram("WOWII", [](pc::Machine& mm, const std::string& tail) { return player::WowiiMain(mm, tail); });
  for (const auto& [name, main] : options.programs) interp.registerProgram(name, main);
  try {
    if (options.startQuib) {
      interp.runTyped(options.tail.empty() ? "QUIB" : "QUIB " + options.tail);
    } else if (!options.firstCommand.empty()) {
      interp.runTyped(options.firstCommand);
    }
    interp.run();
  } catch (const pc::SessionEnd&) {
    // The window was closed or the script is over.
  }
  m->vga.onLine = nullptr;
  m->shutdown();
  m->dos.onRenamed = nullptr;
  if (mods) {
    const std::string after = ReadSettings(*m).modPath;
    const std::string kept = choices.kept(after);
    if (kept != after) ChooseModPath(*m, kept);
  }
  m->mixer.sink = nullptr;
  if (recording && !wav.close() && !recordingFailed) {
    std::fprintf(stderr, "quib: recording to %s failed: %s\n", options.recordFile.c_str(), wav.error().c_str());
    recordingFailed = true;
  }
  result.exitCode = recordingFailed ? 1 : 0;
  return result;
}

}  // namespace host
