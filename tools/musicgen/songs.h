// The tunes of Music.000, numbered 1-38.
#pragma once
#include "arrange.h"

namespace musicgen {

const SongDef& Song(int tune);

}  // namespace musicgen
