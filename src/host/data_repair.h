// The data files of C:\QUIB are ours: one that is empty or shorter than the
// program's table of its contents needs (a copy cut short, a disk that
// filled up) is put back from the shipped copy when drive C is seeded
// (drive_seed.h), saying so.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The bytes the program's tables need of each data file: the end of the
// last tune of Music.000 and of the last clip of Sounds.000. 0 for any
// other name.
int64_t DataFileBytesNeeded(const std::string& name);

}  // namespace host
