// DOS file services (interrupt 21h semantics) over host folders.
//
// Each drive letter maps to a host folder, optionally read-only. A DOS path
// is normalised (upper case, '/' as '\', "." dropped, ".." stopping at the
// drive's root) and resolved component by component against the host
// folder's entries by their 8.3 names, so a path can never leave its drive's
// folder. Symbolic links are followed while they stay inside it, and that is
// checked by the host each time, not once: every call opens what it names
// beneath a descriptor of the drive's root, and reads and writes through
// the descriptor it checked, so a link changed while a program runs cannot
// lead it out either. A drive folder that is itself a link is resolved once,
// when it is mounted.
//
// 8.3 names: a host name that already is a valid 8.3 name (compared in upper
// case) keeps it, unless it holds a '%', which a batch line would take for a
// parameter; any other gets an alias BASE~N.EXT. An alias once given names
// the same host file or folder for as long as that exists (the aliases given
// are kept in the state folder, see setStateDir), and a new one takes the
// next free number; with nothing given yet they are numbered in the sorted
// order of the folder's host names. Of two host names that differ only in
// letter case, the first in sorted order keeps the plain name.
// A host name written in UTF-8 letters beyond ASCII ("Café del Mar.mod")
// is given an alias of the ASCII letters they come from (CAFEDE~1.MOD).
// A path component that no 8.3 name matches is looked for by its long name,
// the host's name as code page 437 gives it, in any letter case, as the
// long-name services of a DOS box did; the long-name services themselves
// are below.
// The host's hidden files (names beginning with a dot) get aliases and the
// hidden attribute, so plain searches pass them by. Only regular files and
// folders are seen; pipes, devices and sockets in a host folder are not.
//
// Find first / find next work on a snapshot of the matching entries taken at
// find first, in a stable order (sorted host names). The DOS wildcard rules
// apply to the 8-character name and 3-character extension separately.
//
// Host errors other than "not found" (a drive folder that has vanished, an
// I/O error, a full disk) go through the critical-error handler, as DOS
// calls interrupt 24h; a read-only drive answers writes with "access denied".
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// DOS error codes (the ones these services give).
namespace dos_error {
constexpr uint16_t kNone = 0;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kNotSameDevice = 17;
constexpr uint16_t kNoMoreFiles = 18;
constexpr uint16_t kWriteProtected = 19;  // 19 + critical error number from here on
constexpr uint16_t kDriveNotReady = 21;
constexpr uint16_t kWriteFault = 29;
constexpr uint16_t kReadFault = 30;
constexpr uint16_t kGeneralFailure = 31;
constexpr uint16_t kNegativeSeek = 131;  // a seek that would put the pointer before the file's start
}  // namespace dos_error

// Critical error numbers as interrupt 24h receives them (0-12).
namespace critical_error {
constexpr int kWriteProtected = 0;
constexpr int kDriveNotReady = 2;
constexpr int kWriteFault = 10;
constexpr int kReadFault = 11;
constexpr int kGeneralFailure = 12;
}  // namespace critical_error

// Interrupt 24h answers.
enum class CriticalAction { Ignore = 0, Retry = 1, Abort = 2, Fail = 3 };

namespace dos_attr {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kVolume = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
}  // namespace dos_attr

// The disk transfer area of a find: the 43-byte DOS layout (attribute at
// 15h, time 16h, date 18h, size 1Ah, NUL-terminated name at 1Eh) and a
// private search number in the reserved bytes.
struct FindBuffer {
  uint8_t bytes[43] = {};
  uint8_t attribute() const { return bytes[0x15]; }
  uint32_t size() const;
  std::string name() const;  // up to the NUL, at most 12 characters
};

// The record of a long-name search (functions 714Eh, 714Fh; the layout of
// the 32-bit find data a DOS box of Windows 95 fills, times in DOS form):
// attributes at 00h (32 bits), the last write's DOS time and date at 14h and
// 16h, the size at 20h (its high 32 bits at 1Ch), the long name at 2Ch (260
// bytes, NUL-terminated, in code page 437) and at 130h the 8.3 name (14
// bytes), left empty when the long name is the 8.3 name.
struct LongFindRecord {
  static constexpr int kAttributes = 0x00, kWriteTime = 0x14, kWriteDate = 0x16, kSizeHigh = 0x1C, kSize = 0x20,
                       kLongName = 0x2C, kLongNameBytes = 260, kShortName = 0x130, kShortNameBytes = 14;
  uint8_t bytes[318] = {};
  uint8_t attribute() const { return bytes[kAttributes]; }
  uint32_t size() const;
  std::string longName() const;
  std::string shortName() const;
};

enum class OpenMode { Read = 0, Write = 1, ReadWrite = 2 };

class Dos {
 public:
  Dos();
  ~Dos();

  // ---- Drives ----
  void mount(char letter, const std::string& hostDir, bool readOnly);
  // The folder (the user's state folder, $XDG_STATE_HOME/quib, never a
  // drive) where the aliases given to long host names are kept, so that an
  // alias names the same file in the next run too. Without one they hold
  // for this run only.
  void setStateDir(const std::string& dir);
  bool mounted(char letter) const;
  // DOS path -> host path of the existing entry (nullopt when not found or
  // outside every drive). For the interpreter and the launcher.
  std::optional<std::string> hostPath(const std::string& dosPath);
  // Canonical DOS form: "C:\DIR\FILE.EXT" with the current drive and
  // directory applied.
  std::string canonical(const std::string& dosPath) const;

  // ---- Current drive and directory (functions 0Eh, 3Bh, 47h) ----
  bool setDrive(char letter);
  std::string currentDir() const;  // "C:\QUIB" form, no trailing '\' but for the root
  uint16_t changeDir(const std::string& dosPath);

  // ---- Handles (functions 3Ch-42h, 41h, 56h) ----
  // Handles 0-4 are the standard devices; 1 and 2 write to the console.
  // Files take handles 5-19: a DOS process has a table of 20.
  // Results: a handle >= 5, or -1 with `err` set.
  int create(const std::string& path, uint8_t attr, uint16_t& err);
  int open(const std::string& path, OpenMode mode, uint16_t& err);
  // Bytes moved, or -1 with `err` set.
  long read(int handle, void* buf, size_t n, uint16_t& err);
  long write(int handle, const void* buf, size_t n, uint16_t& err);
  // Function 42h: whence 0 start, 1 current, 2 end. New position or -1.
  long long seek(int handle, long long offset, int whence, uint16_t& err);
  bool close(int handle, uint16_t& err);
  bool remove(const std::string& path, uint16_t& err);
  bool rename(const std::string& from, const std::string& to, uint16_t& err);
  // Function 68h (commit file): the file's data is on the disk when it
  // returns.
  bool commit(int handle, uint16_t& err);
  // A rename that may replace an existing file of the same drive in one
  // step, for saving a file through a temporary one: at no moment is there
  // neither the old file nor the new one. The folder is committed too. A
  // read-only target is refused, as DOS refuses to delete it.
  bool replace(const std::string& from, const std::string& to, uint16_t& err);
  // Attribute of an existing entry (function 43h), or -1 with `err`.
  int attributes(const std::string& path, uint16_t& err);

  // ---- Find first / find next (functions 4Eh, 4Fh) ----
  uint16_t findFirst(const std::string& spec, uint8_t attr, FindBuffer& dta);
  uint16_t findNext(FindBuffer& dta);

  // ---- Long file names (function 71h, as a DOS box of the late nineties
  // offers them); long names are the host's, in code page 437 ----
  // 7160h CL=01h: the 8.3 form of an existing path ("C:\AMIGAC~1\SONG.MOD");
  // its components may be given by their long names.
  uint16_t shortPathName(const std::string& path, std::string& out);
  // 7160h CL=02h: the long form, each component as the host names it.
  uint16_t longPathName(const std::string& path, std::string& out);
  // 714Eh: the first entry whose long name or 8.3 name matches `spec`'s
  // last component ('*' any run of characters, '?' one; any letter case),
  // with `attr` as function 4Eh takes it; `handle` for the next calls.
  uint16_t findFirstLong(const std::string& spec, uint8_t attr, LongFindRecord& rec, uint16_t& handle);
  // 714Fh: the next one; 18 (no more files) at the end.
  uint16_t findNextLong(uint16_t handle, LongFindRecord& rec);
  // 71A1h: the search is done with.
  uint16_t findCloseLong(uint16_t handle);

  // ---- Process ----
  uint16_t version() const { return 0x1606; }  // 6.22, major in the low byte
  std::string programPath;                     // full DOS path of the running program
  std::string commandTail;                     // as typed after the program name
  // 4Dh: the return code of the program that ended last (the next program
  // started reads its predecessor's); whoever runs programs sets it as each
  // one ends, as 4Ch does.
  uint8_t lastReturnCode = 0;
  // Standard output to NUL (the interpreter's ">nul").
  bool stdoutToNul = false;
  // Console writes of handles 1 and 2 (the machine sends them to the screen).
  std::function<void(const uint8_t*, size_t)> consoleWrite;
  // Interrupt 24h: called with the critical error number and the drive
  // letter; the default answers Fail.
  std::function<CriticalAction(int errorNumber, char drive)> criticalErrorHandler;
  // Called after every step that changes a drive (a file created, written,
  // committed or closed after writing, an entry removed, renamed or
  // replaced, a folder committed), with the step's name. Nothing is
  // attached in normal use; tests attach a fault injector here.
  std::function<void(const char* step)> onDiskStep;
  // Called after a rename or a replace, with the canonical DOS path of the
  // name the file now has: the last step of a save through a temporary
  // file, where whoever runs the machine can follow a file as it is saved.
  std::function<void(const std::string& path)> onRenamed;

  // Closes every file a program left open (the interpreter calls it when a
  // program ends, as DOS does on exit).
  void closeAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  char drive_ = 'C';
};

}  // namespace pc
