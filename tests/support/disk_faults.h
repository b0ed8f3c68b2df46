// Fault injection in a session's DOS: every step that changes a drive (a
// file created, written, committed or closed after writing, an entry
// removed, renamed or replaced, a folder committed) is counted; the session
// can note each step in a file as it happens and kill itself (SIGKILL)
// right after a given one. quib_testlauncher switches it on with
// --disk-steps FILE and --kill-after-step N.
#pragma once
#include <string>

namespace pc {
class Dos;
}

namespace testsupport {

// `traceFile` empty: no notes; `killAfter` 0: no kill.
void AttachDiskFaults(pc::Dos& dos, const std::string& traceFile, long killAfter);

}  // namespace testsupport
