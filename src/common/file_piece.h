// Where a tune or a clip lies in its data file.
#pragma once

namespace quib {

// Start (1-based) and length in bytes.
struct FilePiece {
  double start = 0, length = 0;
};

}  // namespace quib
