#include "host/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace host {

namespace {

constexpr int kW = 640, kH = 480;

// The first picture-scaled row (of dstH) that shows picture row r or a later one.
int FirstRowShowing(int r, int srcH, int dstH) {
  int d = std::max(0, int(int64_t(r) * dstH / srcH) - 1);
  while (d < dstH && SourceRow(d, srcH, dstH) < r) ++d;
  return d;
}

// Of two colours, `next` parts of 256 of b and the rest of a.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t next) {
  const uint32_t rest = 256 - next;
  const uint32_t rb = (((a & 0xFF00FF) * rest + (b & 0xFF00FF) * next) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * rest + (b & 0x00FF00) * next) >> 8) & 0x00FF00;
  return rb | g;
}

// The bilinear stretch of `pixels` pixels, each first made a run of
// `scale` (the scaled picture), onto `size` window pixels: for window pixel
// i, the two scaled pixels its centre falls between and how far towards the
// second, in 256ths. Only where the two come from different picture pixels
// does the mix show.
void Steps(int pixels, int scale, int size, std::vector<Scaler::Step>& out) {
  out.assign(size_t(std::max(size, 0)), Scaler::Step{});
  const int scaled = pixels * scale;
  for (int i = 0; i < size; ++i) {
    // In scaled pixels, from the centre of the first: (i + 1/2) scaled/size - 1/2.
    const int64_t num = (2 * int64_t(i) + 1) * scaled - size, den = 2 * int64_t(size);
    const int64_t k = num >= 0 ? num / den : -((-num + den - 1) / den);
    Scaler::Step& step = out[size_t(i)];
    step.from = uint16_t(std::clamp<int64_t>(k, 0, scaled - 1));
    step.to = uint16_t(std::clamp<int64_t>(k + 1, 0, scaled - 1));
    step.along = uint16_t(std::lround(double(num - k * den) / double(den) * 256));
  }
}

}  // namespace

bool ScalingByName(const std::string& name, Scaling& out) {
  if (name == "integer") return out = Scaling::Integer, true;
  if (name == "sharp") return out = Scaling::Sharp, true;
  return false;
}

Fit FitPicture(int windowW, int windowH) {
  Fit f;
  f.scale = std::max(1, std::min(windowW / kW, windowH / kH));
  f.w = kW * f.scale;
  f.h = kH * f.scale;
  f.x = (windowW - f.w) / 2;
  f.y = (windowH - f.h) / 2;
  return f;
}

Fit FitPicture(int windowW, int windowH, Scaling scaling) {
  if (scaling == Scaling::Integer) return FitPicture(windowW, windowH);
  Fit f;
  // The largest 4:3 area of the window.
  f.w = std::max(1, std::min(windowW, int(int64_t(windowH) * 4 / 3)));
  f.h = std::max(1, std::min(windowH, int(int64_t(f.w) * 3 / 4)));
  f.scale = std::max(1, std::min(f.w / kW, f.h / kH));
  f.x = (windowW - f.w) / 2;
  f.y = (windowH - f.h) / 2;
  return f;
}

void WindowToScreen(const Fit& fit, int wx, int wy, int& x, int& y) {
  auto map = [](int d, int size, int pixels) {
    if (d < 0) return 0;
    return int(std::min<int64_t>((2 * int64_t(d) + 1) * pixels / (2 * int64_t(size)), pixels - 1));
  };
  x = map(wx - fit.x, fit.w, kW);
  y = map(wy - fit.y, fit.h, kH);
}

void ScreenToWindow(const Fit& fit, int x, int y, int& wx, int& wy) {
  wx = fit.x + int((2 * int64_t(x) + 1) * fit.w / (2 * kW));
  wy = fit.y + int((2 * int64_t(y) + 1) * fit.h / (2 * kH));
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
    const uint32_t* in = picture + ptrdiff_t(src) * kW;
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

void Scaler::fit(int windowW, int windowH, Scaling scaling) {
  const Fit f = FitPicture(windowW, windowH, scaling);
  const bool same =
      scaling == scaling_ && f.w == fit_.w && f.h == fit_.h && f.scale == fit_.scale && int(columns_.size()) == f.w;
  scaling_ = scaling;
  fit_ = f;
  if (same || scaling == Scaling::Integer) return;
  Steps(kW, f.scale, f.w, columns_);
  Steps(kH, f.scale, f.h, rows_);
  // The columns as picture columns: the second only where it differs.
  for (Step& c : columns_) {
    c.from = uint16_t(c.from / f.scale);
    c.to = uint16_t(c.to / f.scale);
    if (c.to == c.from) c.along = 0;
  }
  for (auto& line : lines_) line.assign(size_t(f.w), 0);
  lineRow_[0] = lineRow_[1] = -1;
}

const uint32_t* Scaler::stretchedRow(const uint32_t* picture, int row, int keep) {
  for (int k = 0; k < 2; ++k)
    if (lineRow_[k] == row) return lines_[k].data();
  const int slot = lineRow_[0] == keep ? 1 : 0;  // never the line still in use
  const uint32_t* in = picture + ptrdiff_t(row) * kW;
  uint32_t* out = lines_[slot].data();
  for (size_t i = 0; i < columns_.size(); ++i) {
    const Step c = columns_[i];
    out[i] = c.along ? Mix(in[c.from], in[c.to], c.along) : in[c.from];
  }
  lineRow_[slot] = row;
  return out;
}

void Scaler::draw(const uint32_t* picture, int srcH, int top, int bottom, uint32_t* surface, int pitchBytes, int surfW,
                  int surfH, uint32_t alpha, int& firstRow, int& endRow) {
  // At a whole multiple the stretch is none: the integer scaling's copies
  // draw the same picture for a fraction of the work.
  if (scaling_ == Scaling::Integer || (fit_.w == kW * fit_.scale && fit_.h == kH * fit_.scale))
    return DrawRows(picture, srcH, top, bottom, fit_, surface, pitchBytes, surfW, surfH, alpha, firstRow, endRow);
  firstRow = endRow = 0;
  top = std::max(top, 0);
  bottom = std::min(bottom, srcH);
  if (top >= bottom || fit_.x < 0 || fit_.x + fit_.w > surfW) return;
  // Any row may have changed since the last call: stretched afresh.
  lineRow_[0] = lineRow_[1] = -1;
  const int d0 = std::max(0, -fit_.y), d1 = std::min(fit_.h, surfH - fit_.y);
  const int scaledH = kH * fit_.scale;
  int first = -1, last = -1;
  for (int d = d0; d < d1; ++d) {
    // The scaled picture's rows are the integer scaling's: the text
    // screen's 400 stand on its 480 x scale as there.
    const Step r = rows_[size_t(d)];
    const int a = SourceRow(r.from, srcH, scaledH), b = SourceRow(r.to, srcH, scaledH);
    const uint32_t along = a == b ? 0 : r.along;
    if (b < top || a >= bottom) continue;
    uint32_t* out =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(surface) + ptrdiff_t(fit_.y + d) * pitchBytes) + fit_.x;
    const uint32_t* upper = stretchedRow(picture, a, -1);
    if (along == 0) {
      for (int i = 0; i < fit_.w; ++i) out[i] = upper[i] | alpha;
    } else {
      const uint32_t* lower = stretchedRow(picture, b, a);
      for (int i = 0; i < fit_.w; ++i) out[i] = Mix(upper[i], lower[i], along) | alpha;
    }
    if (first < 0) first = d;
    last = d;
  }
  if (first < 0) return;
  firstRow = fit_.y + first;
  endRow = fit_.y + last + 1;
}

}  // namespace host
