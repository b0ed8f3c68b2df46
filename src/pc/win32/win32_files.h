// What the Windows side of the host file calls shares: descriptors over
// handles, names in UTF-16, the host's errors as POSIX numbers, and opening
// one name relative to a folder's handle.
#pragma once
#include <windows.h>
#include <winternl.h>

#include <string>
#include <string_view>

#include "pc/host_files.h"

namespace pc::hostfs::win32 {

// The handle behind a descriptor, and a descriptor taking over a handle
// (closing the descriptor closes the handle); -1 with errno set when the C
// runtime has no descriptor left.
HANDLE handleOf(int fd);
int adopt(HANDLE h);

// The UTF-16 form of a UTF-8 name, and back.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// A host time (100 ns ticks since 1601) as seconds and nanoseconds since 1970.
void unixTime(long long ticks, time_t& sec, long& ns);

// Sets errno from the thread's last Windows error, or from an NT status.
void setErrnoFromLastError();
void setErrnoFromStatus(NTSTATUS status);

// Opens `name` (one name, or "" for the folder itself) relative to the
// folder `dir` for `access`, never following a reparse point: a link is
// opened as itself. `disposition` is FILE_OPEN or FILE_CREATE. Null with
// errno set.
HANDLE openRelative(HANDLE dir, std::wstring_view name, Access access, ULONG disposition = FILE_OPEN,
                    ULONG attributes = FILE_ATTRIBUTE_NORMAL);
// The same for the access the NT calls name themselves.
HANDLE openRelativeFor(HANDLE dir, std::wstring_view name, ACCESS_MASK access, ULONG options);

// The path the host reached `h` by in the end, every link resolved, as
// "C:\x" or "\\server\x"; false with errno set.
bool finalPath(HANDLE h, std::string& out);

// Whether the open `h` is a link the DOS layer follows itself: a reparse
// point that stands for another name (a symbolic link, a junction).
bool isLink(HANDLE h);

}  // namespace pc::hostfs::win32
