// The window's own scaling of the machine's picture, always 4:3 and
// centred, in one of two ways:
//   integer  the largest whole multiple that fits, each picture pixel a
//            square of window pixels, the rest of the window black;
//   sharp    the largest whole multiple, then stretched (bilinear) to fill
//            the window at 4:3: within a pixel its colour stays, only the
//            window pixels on the seams between two picture pixels mix
//            them, so the pixels stay sharp at any size.
// The text screen's 400 rows stand on the 480 of the 4:3 picture with the
// nearest rows (a row becomes 1 or 2 rows, 1.2 on average), as before
// either scaling.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Scaling { Integer, Sharp };

// "integer" or "sharp"; false for any other word.
bool ScalingByName(const std::string& name, Scaling& out);

// Where the picture stands in a window: the whole multiple, its top-left
// corner (negative when even scale 1 does not fit; it is then cut at the
// window's edges) and its size in window pixels.
struct Fit {
  int scale = 1, x = 0, y = 0;
  int w = 640, h = 480;
  int width() const { return w; }
  int height() const { return h; }
};
// The integer fit of a window of w x h pixels.
Fit FitPicture(int windowW, int windowH);
Fit FitPicture(int windowW, int windowH, Scaling scaling);

// The screen pixel (of the 640 x 480 mode) under window pixel (wx, wy): the
// one whose area in the window holds the window pixel's centre, the nearest
// at the edges.
void WindowToScreen(const Fit& fit, int wx, int wy, int& x, int& y);
// The window pixel at the centre of screen pixel (x, y)'s area.
void ScreenToWindow(const Fit& fit, int x, int y, int& wx, int& wy);

// The picture row (of srcH) shown on window row dstRow of a picture
// dstH rows high: the row under the centre of the window row.
inline int SourceRow(int dstRow, int srcH, int dstH) {
  return int((int64_t(2) * dstRow + 1) * srcH / (int64_t(2) * dstH));
}

// Draws picture rows [top, bottom) of a 640-wide picture of srcH rows
// (0x00RRGGBB) into a 32-bit surface of surfW x surfH pixels, at the
// integer `fit`, with `alpha` or'ed into every pixel. Returns the window
// rows written, as [firstRow, endRow), clipped to the surface (empty when
// none).
void DrawRows(const uint32_t* picture, int srcH, int top, int bottom, const Fit& fit, uint32_t* surface, int pitchBytes,
              int surfW, int surfH, uint32_t alpha, int& firstRow, int& endRow);

// Either scaling, with what the sharp one works out once for a size: for
// each window column and row, the picture pixel it starts from and how much
// of the next one it takes.
class Scaler {
 public:
  // The picture's place in a window of w x h pixels.
  void fit(int windowW, int windowH, Scaling scaling);
  const Fit& where() const { return fit_; }
  // As DrawRows, at the present fit.
  void draw(const uint32_t* picture, int srcH, int top, int bottom, uint32_t* surface, int pitchBytes, int surfW,
            int surfH, uint32_t alpha, int& firstRow, int& endRow);

  // A window column's or row's two pixels of the picture (a row's of the
  // picture scaled by the whole multiple) and how much of the second.
  struct Step {
    uint16_t from = 0, to = 0;
    uint16_t along = 0;  // of 256
  };

 private:
  // The picture row `row` through the columns' steps, kept beside the last
  // one but never in place of row `keep`.
  const uint32_t* stretchedRow(const uint32_t* picture, int row, int keep);

  Scaling scaling_ = Scaling::Integer;
  Fit fit_;
  std::vector<Step> columns_, rows_;
  std::vector<uint32_t> lines_[2];
  int lineRow_[2] = {-1, -1};
};

}  // namespace host
