// Seeding drive C: the program's folder C:\QUIB (the programs and their data
// files) and, into a new drive, the demo modules.
//
// Every write goes beneath a descriptor of the drive's folder, as DOS's own
// do: a link on the way (C/QUIB itself, say) is followed only as far as it
// stays inside the drive, and one that leads out makes the launcher refuse
// the drive rather than write there. Every file is written to a temporary
// name beside its place and renamed into it, so a launcher killed at any
// moment leaves whole files or none, and a seeding cut short is completed at
// the next start. A file of the user's is never replaced.
#pragma once
#include <functional>
#include <string>

namespace host {

// Called before each step that changes the drive (tests kill a launcher
// there).
using SeedStep = std::function<void()>;

// Creates drive C when needed and seeds it; only missing files of C:\QUIB
// are copied back, and a damaged Music.000 or Sounds.000 there is put back,
// saying so on stderr. False with one line for the user when the folder
// cannot be used (not a folder, read-only without the program, its QUIB
// folder leading out of the drive, a write that fails).
bool SeedDriveC(const std::string& driveC, const std::string& dataDir, std::string& error, const SeedStep& onStep = {});

}  // namespace host
