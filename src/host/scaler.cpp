#include "host/scaler.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace host {

namespace {

// The first picture-scaled row (of dstH) that shows picture row r or a later one.
int FirstRowShowing(int r, int srcH, int dstH) {
  int d = std::max(0, int(int64_t(r) * dstH / srcH) - 1);
  while (d < dstH && SourceRow(d, srcH, dstH) < r) ++d;
  return d;
}

}  // namespace

Fit FitPicture(int windowW, int windowH) {
  Fit f;
  f.scale = std::max(1, std::min(windowW / 640, windowH / 480));
  f.x = (windowW - f.width()) / 2;
  f.y = (windowH - f.height()) / 2;
  return f;
}

void DrawRows(const uint32_t* picture, int srcH, int top, int bottom, const Fit& fit, uint32_t* surface, int pitchBytes,
              int surfW, int surfH, uint32_t alpha, int& firstRow, int& endRow) {
  const int dstH = fit.height(), s = fit.scale;
  firstRow = endRow = 0;
  top = std::max(top, 0);
  bottom = std::min(bottom, srcH);
  if (top >= bottom) return;
  // The window rows and columns the picture covers, cut at the edges.
  const int d0 = std::max(FirstRowShowing(top, srcH, dstH), -fit.y);
  const int d1 = std::min(FirstRowShowing(bottom, srcH, dstH), surfH - fit.y);
  const int x0 = std::max(0, -fit.x), x1 = std::min(fit.width(), surfW - fit.x);
  if (d0 >= d1 || x0 >= x1) return;
  auto row = [&](int d) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) + ptrdiff_t(fit.y + d) * pitchBytes) + fit.x;
  };
  int lastSrc = -1;
  for (int d = d0; d < d1; ++d) {
    const int src = SourceRow(d, srcH, dstH);
    uint32_t* out = row(d);
    if (src == lastSrc) {
      // The same picture row again: copy the window row above.
      std::memcpy(out + x0, row(d - 1) + x0, size_t(x1 - x0) * 4);
      continue;
    }
    lastSrc = src;
    const uint32_t* in = picture + ptrdiff_t(src) * 640;
    if (s == 1) {
      for (int x = x0; x < x1; ++x) out[x] = in[x] | alpha;
    } else {
      int x = x0;
      // A first pixel cut at the left edge, then whole runs of `s`.
      for (; x < x1 && x % s; ++x) out[x] = in[x / s] | alpha;
      for (; x + s <= x1; x += s) std::fill(out + x, out + x + s, in[x / s] | alpha);
      for (; x < x1; ++x) out[x] = in[x / s] | alpha;
    }
  }
  firstRow = fit.y + d0;
  endRow = fit.y + d1;
}

}  // namespace host
