// What the launcher and the window ask of the host system beyond files on
// the drives (pc/host_files.h): the session lock, the user's folders, the
// program's own place, waiting on the window system. One implementation per
// kind of host (host/posix/, host/win32/), chosen when the program is built.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace host::os {

// The words the launcher was started with after its own name, and the
// environment variable `name` ("" when unset), in UTF-8 as every host path
// of the program is: Windows gives main() and getenv() them in the ANSI
// code page, which loses every character beyond it.
std::vector<std::string> Arguments(int argc, char** argv);
std::string Environment(const char* name);

// Holds `dir` for this process alone: a token to give back to Unlock, -1
// with `busy` when another process holds it, -1 without when the folder
// cannot be locked at all. The lock goes with the process however it ends.
int LockFolder(const std::string& dir, bool& busy);
void Unlock(int token);

// Whether we may make entries in `dir`, or list and enter it.
bool CanWrite(const std::string& dir);
bool CanList(const std::string& dir);
// `path` with every link resolved, or `path` itself when it cannot be.
std::string Resolved(const std::string& path);
// The running program's own file, or "" when the host does not say.
std::string ExecutablePath();
int ProcessId();
bool LocalTime(std::time_t t, std::tm& out);
// The host's monotonic clock, for reports.
void MonotonicNow(long long& sec, long& ns);

// The user's folders: where the program's data (drive C) and state (the
// aliases, the window) are kept by default, given the variables the
// launcher was started with, and where pictures go.
std::string DataHome(const std::string& xdgDataHome, const std::string& home);
std::string StateHome(const std::string& xdgStateHome, const std::string& home);
std::string PicturesFolder();
// The account's home folder, asked of the host's user database.
std::string AccountHome();

// Renames `from` to `to`, an existing `to` replaced in one step.
bool RenameReplacing(const std::string& from, const std::string& to);

// A new empty file at `path`: false with errno set (EEXIST: the name is
// taken), never over another file.
bool CreateNewFile(const std::string& path);

// Keeps the sound libraries beneath SDL from printing their own reasons as
// SDL tries them (ALSA's: a missing card, an unknown default device),
// several lines where we say one.
void QuietSoundLibraries();

// Waits at most `us` microseconds for the descriptor `fd` (the window
// system's connection) to have something to read: whether it has.
bool WaitReadable(int fd, uint64_t us);

}  // namespace host::os
