// The window's own scaling of the machine's picture: 4:3 at the largest
// integer scale that fits the window, centred, each picture row repeated
// (the text screen's 400 rows stretched to 480 with nearest rows, so that a
// row becomes 1 or 2 rows, 1.2 on average, at scale 1).
#pragma once
#include <cstdint>

namespace host {

// Where the picture stands in a window of w x h pixels: its scale and its
// top-left corner (negative when even scale 1 does not fit; it is then
// cut at the window's edges).
struct Fit {
  int scale = 1, x = 0, y = 0;
  int width() const { return 640 * scale; }
  int height() const { return 480 * scale; }
};
Fit FitPicture(int windowW, int windowH);

// The picture row (of srcH) shown on window row dstRow of a picture
// dstH rows high: the row under the centre of the window row.
inline int SourceRow(int dstRow, int srcH, int dstH) {
  return int((int64_t(2) * dstRow + 1) * srcH / (int64_t(2) * dstH));
}

// Draws picture rows [top, bottom) of a 640-wide picture of srcH rows
// (0x00RRGGBB) into a 32-bit surface of surfW x surfH pixels, at `fit`, with
// `alpha` or'ed into every pixel. Returns the window rows written, as
// [firstRow, endRow), clipped to the surface (empty when none).
void DrawRows(const uint32_t* picture, int srcH, int top, int bottom, const Fit& fit, uint32_t* surface, int pitchBytes,
              int surfW, int surfH, uint32_t alpha, int& firstRow, int& endRow);

}  // namespace host
