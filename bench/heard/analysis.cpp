#include "analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace heard {
namespace {

constexpr size_t kBlock = 441;        // the recording is followed 10 ms at a time
constexpr size_t kWindow = 4096;      // and matched over this much (a held tone alone
                                      // matches itself a period on, or any later part of it)
constexpr size_t kSilentRun = 88;     // 2 ms
constexpr int kQuiet = 2;             // a sample this near 0 is silence
constexpr int kSound = 64;            // a block with a sample above this sounds
constexpr double kGood = 0.9;         // a correlation that plainly matches
constexpr double kMatch = 0.7;        // below this a block matches nowhere
constexpr double kClearly = 0.1;      // how much better a far match must be to jump
constexpr double kAsGood = 0.003;     // matches this near the best are as good: a repeat (a tone
                                      // a period on matches a little less)
constexpr long kNear = 8;             // frames the alignment drifts by itself
constexpr long kBack = kRate / 2;     // how far back a lost alignment is looked for
constexpr long kAhead = kRate * 2;    // and how far ahead (the ring's longest cut)
constexpr size_t kProbe = kRate / 2;  // what places the recording at first: long enough
                                      // that a held note a period on is no match
constexpr size_t kShortProbe = 2048;  // and where that finds nothing near
constexpr long kFirstWithin = kRate * 3, kAnywhere = kRate * 60;
constexpr size_t kCoarse = 4;  // the step of a wide search, in offsets and in frames
constexpr size_t kRetry = 5;   // while lost, a wide search every this many blocks

// A signal as the matcher sees it: four frames summed (which weighs down
// the highs, where a resampled recording differs from its reference the
// most), with the running sum of its energy.
struct Signal {
  std::vector<float> s;
  std::vector<double> energy;
  explicit Signal(const std::vector<int16_t>& v) : s(v.size()), energy(v.size() + 1) {
    for (size_t i = 0; i < v.size(); ++i) {
      for (size_t k = i; k < std::min(v.size(), i + 4); ++k) s[i] += v[k];
      energy[i + 1] = energy[i] + double(s[i]) * s[i];
    }
  }
  double Energy(size_t from, size_t n) const { return energy[from + n] - energy[from]; }
};

struct Found {
  long off = 0;
  double score = -1;
};

class Matcher {
 public:
  Matcher(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref) : rec_(rec), ref_(ref) {}

  // The normalised correlation of rec[from, +n) with the reference at
  // `off`, over every `step`th frame; -1 where the reference has no such
  // frames, 0 where either is silent.
  double Score(size_t from, size_t n, long off, size_t step = 1) const {
    const long start = static_cast<long>(from) + off;
    if (start < 0 || static_cast<size_t>(start) + n > ref_.s.size() || from + n > rec_.s.size()) return -1;
    const float* a = &rec_.s[from];
    const float* b = &ref_.s[static_cast<size_t>(start)];
    double dot = 0, ea = 0, eb = 0;
    if (step == 1) {
      for (size_t i = 0; i < n; ++i) dot += double(a[i]) * b[i];
      ea = rec_.Energy(from, n), eb = ref_.Energy(static_cast<size_t>(start), n);
    } else {
      for (size_t i = 0; i < n; i += step)
        dot += double(a[i]) * b[i], ea += double(a[i]) * a[i], eb += double(b[i]) * b[i];
    }
    return ea > 0 && eb > 0 ? dot / std::sqrt(ea * eb) : 0;
  }

  Found Near(size_t from, size_t n, long around, long reach) const {
    Found best;
    for (long off = around - reach; off <= around + reach; ++off) {
      const double s = Score(from, n, off);
      if (s > best.score) best = {off, s};
    }
    return best;
  }

  // The best match in [lo, hi]; of the matches as good as the best (the
  // music repeating itself) the one nearest [expectLo, expectHi].
  Found Search(size_t from, size_t n, long lo, long hi, long expectLo, long expectHi) const {
    std::vector<Found> coarse;
    double top = -1;
    for (long off = lo; off <= hi; off += kCoarse) {
      coarse.push_back({off, Score(from, n, off, kCoarse)});
      top = std::max(top, coarse.back().score);
    }
    std::vector<Found> peaks;
    double best = -1;
    for (size_t i = 0; i < coarse.size(); ++i) {
      const bool peak = (i == 0 || coarse[i].score >= coarse[i - 1].score) &&
                        (i + 1 == coarse.size() || coarse[i].score > coarse[i + 1].score);
      if (!peak || coarse[i].score < top - 0.15 || coarse[i].score < kMatch - 0.2) continue;
      peaks.push_back(Near(from, n, coarse[i].off, kCoarse));
      best = std::max(best, peaks.back().score);
    }
    const auto distance = [&](long off) { return std::max({0L, expectLo - off, off - expectHi}); };
    Found chosen;
    for (const Found& f : peaks) {
      if (f.score < best - kAsGood) continue;
      if (chosen.score < 0 || distance(f.off) < distance(chosen.off) ||
          (distance(f.off) == distance(chosen.off) && f.score > chosen.score))
        chosen = f;
    }
    return chosen;
  }

 private:
  Signal rec_, ref_;
};

bool Loud(const std::vector<int16_t>& v, size_t from, size_t n) {
  for (size_t i = from; i < std::min(v.size(), from + n); ++i)
    if (std::abs(v[i]) > kSound) return true;
  return false;
}

// Every run of 2 ms or more of zeros in v from `from` on that sound ends
// (the one that lasts to the end is the session's end).
std::vector<Silence> QuietRuns(const std::vector<int16_t>& v, size_t from) {
  std::vector<Silence> runs;
  size_t start = SIZE_MAX;
  for (size_t i = from; i < v.size(); ++i) {
    const bool quiet = std::abs(v[i]) <= kQuiet;
    if (quiet && start == SIZE_MAX) start = i;
    if (quiet || start == SIZE_MAX) continue;
    if (i - start >= kSilentRun) runs.push_back({start, i - start});
    start = SIZE_MAX;
  }
  return runs;
}

// The drift of the recording against the reference: the slope of the
// offset by least squares within each stretch between jumps, and the
// steepest 10 s within one.
void Pitch(Analysis& a) {
  double sxy = 0, sxx = 0;
  const std::vector<Aligned>& al = a.aligned;
  for (size_t s = 0, i = 1; i <= al.size(); ++i) {
    if (i < al.size() && std::labs(al[i].off - al[i - 1].off) <= kNear) continue;
    double mx = 0, my = 0;
    for (size_t j = s; j < i; ++j) mx += double(al[j].rec), my += double(al[j].off);
    mx /= double(i - s), my /= double(i - s);
    for (size_t j = s, k = s; j < i; ++j) {
      const double x = double(al[j].rec) - mx, y = double(al[j].off) - my;
      sxx += x * x, sxy += x * y;
      while (k < i && al[k].rec < al[j].rec + kRate * 10) ++k;
      const double drift = k < i ? std::abs(double(al[k].off - al[j].off)) / double(al[k].rec - al[j].rec) : 0;
      if (drift > a.steepest) a.steepest = drift, a.steepestAt = al[j].rec;
    }
    s = i;
  }
  if (sxx > 0) a.pitch = sxy / sxx;
}

// Follows the recording through the reference block by block: near where
// the last block lay first (after a silence also that much earlier: the
// music held back and played late), and only when neither matches, over
// the seconds around, jumping only to a match clearly better than the
// near one that the next block confirms.
class Follower {
 public:
  Follower(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref, Analysis& a)
      : rec_(rec), ref_(ref), m_(rec, ref), a_(a) {}

  bool Place();
  void Follow();

 private:
  size_t Window(size_t b) const;  // what block b is matched over: 0 when it holds a silence
  void Silences(size_t upTo);
  void Take(size_t b);
  void Jump(size_t b, long off);
  const std::vector<int16_t>& rec_;
  const std::vector<int16_t>& ref_;
  Matcher m_;
  Analysis& a_;
  std::vector<Silence> runs_;
  size_t nextRun_ = 0;  // the first run not yet counted
  long off_ = 0;
  size_t held_ = 0;  // frames of silence since the last match
  size_t lostRun_ = 0;
  long cutFrom_ = 0;  // the place before the last cut began
};

bool Follower::Place() {
  size_t onset = kRate / 2, refOnset = 0;
  while (onset < rec_.size() && std::abs(rec_[onset]) <= kSound) ++onset;
  while (refOnset < ref_.size() && std::abs(ref_[refOnset]) <= kSound) ++refOnset;
  const long expected = static_cast<long>(refOnset) - static_cast<long>(onset);
  const size_t first = std::max<size_t>(onset, kRate) + kRate;
  Found best;
  for (size_t p = first; p + kProbe <= rec_.size() && p <= first + 4 * kRate; p += 2 * kRate) {
    Found f = m_.Search(p, kProbe, expected - kFirstWithin, expected + kFirstWithin, expected, expected);
    if (f.score < kMatch) f = m_.Search(p, kShortProbe, expected - kAnywhere, expected + kAnywhere, expected, expected);
    if (f.score > best.score) best = f, a_.from = p;
    if (best.score >= kGood) break;
  }
  a_.firstError = 1 - best.score;
  a_.found = best.score >= kMatch;
  off_ = best.off;
  runs_ = QuietRuns(rec_, a_.from);
  return a_.found;
}

size_t Follower::Window(size_t b) const {
  if (b + kBlock > rec_.size() || !Loud(rec_, b, kBlock)) return 0;
  size_t end = std::min(rec_.size(), b + kWindow);
  for (size_t i = nextRun_; i < runs_.size() && runs_[i].at < end; ++i)
    if (runs_[i].at + runs_[i].frames > b) end = std::max(b, runs_[i].at);
  return end - b >= kBlock ? end - b : 0;
}

// The runs of zeros that ended before `upTo`: silences where the
// reference sounds, at the place the last match gave.
void Follower::Silences(size_t upTo) {
  for (; nextRun_ < runs_.size() && runs_[nextRun_].at + runs_[nextRun_].frames <= upTo; ++nextRun_) {
    const Silence& run = runs_[nextRun_];
    // (Where the reference sounds through the silence's middle half: the
    // place may be off by a few blocks just after a cut.)
    const long at = static_cast<long>(run.at + run.frames / 4) + off_;
    if (at < 0 || !Loud(ref_, static_cast<size_t>(at), run.frames / 2)) continue;  // the music's own rest
    a_.silences.push_back(run);
    held_ += run.frames;
  }
}

void Follower::Take(size_t b) {
  const long held = static_cast<long>(held_);
  const size_t n = Window(b);
  Found near = m_.Near(b, n, off_, kNear);
  if (held > 0) {
    // Music held back and played late sounds as much like what was
    // playing as music skipped: late is what the ring does.
    const Found late = m_.Near(b, n, off_ - held, kNear);
    if (late.score >= near.score - kAsGood) near = late;
  }
  // The block alone still matches where it was when its window straddles
  // a cut, or the pitch is off (the window's end drifts out of step).
  if (near.score < kGood && n > kBlock) {
    const Found alone = m_.Near(b, kBlock, held > 0 ? off_ - held : off_, kNear);
    if (alone.score > near.score) near = alone;
  }
  Found chosen = near;
  if (near.score < kGood && (lostRun_ == 0 || lostRun_ % kRetry == 0)) {
    const Found far = m_.Search(b, n, off_ - held - kBack, off_ + kAhead, off_ - held, off_);
    const size_t next = Window(b + kBlock);
    const bool confirmed = next == 0 || m_.Near(b + kBlock, next, far.off, kNear).score >= kMatch;
    // (Music heard again is no fault a ring makes: going back asks for more.)
    const double needed = far.off < off_ - held - kNear ? kGood : kMatch;
    if (far.score >= needed && far.score >= near.score + kClearly && confirmed) chosen = far;
  }
  if (chosen.score < kMatch) {
    ++a_.lost, ++lostRun_;
    return;
  }
  Jump(b, chosen.off);
  off_ = chosen.off, held_ = 0, lostRun_ = 0;
  a_.aligned.push_back({b, off_});
}

// A cut is the reference jumping ahead. Nothing in the recording marks
// where: the blocks whose windows straddle it match partly on either side,
// so the jumps within two windows of its start are one cut, from the place
// before the first to the place after the last.
void Follower::Jump(size_t b, long off) {
  if (off >= off_ - static_cast<long>(held_) - kNear && off <= off_ + kNear) return;  // drift, or played late
  const bool open = !a_.cuts.empty() && b <= a_.cuts.back().at + 2 * kWindow;
  if (open) {
    a_.cuts.back().frames = off - cutFrom_;
    if (a_.cuts.back().frames <= kNear) a_.cuts.pop_back();
  } else if (off > off_) {
    cutFrom_ = off_;
    a_.cuts.push_back({b, off - off_, static_cast<size_t>(static_cast<long>(b) + off_)});
  }
}

void Follower::Follow() {
  for (size_t b = a_.from; b + kBlock <= rec_.size(); b += kBlock) {
    Silences(b + kBlock);
    if (Window(b) > 0) Take(b);
  }
  Silences(rec_.size() + 1);
  // What was skipped over silence alone was no music lost.
  const auto quiet = [&](const Cut& c) { return !Loud(ref_, c.refAt, static_cast<size_t>(c.frames)); };
  const auto kept = std::remove_if(a_.cuts.begin(), a_.cuts.end(), quiet);
  a_.quietSkips = static_cast<size_t>(a_.cuts.end() - kept);
  a_.cuts.erase(kept, a_.cuts.end());
}

}  // namespace

Analysis Analyze(const std::vector<int16_t>& rec, const std::vector<int16_t>& ref) {
  Analysis a;
  Follower f(rec, ref, a);
  if (!f.Place()) return a;
  f.Follow();
  Pitch(a);
  return a;
}

std::vector<Silence> HolesInSound(const std::vector<int16_t>& v, size_t from) {
  std::vector<Silence> holes;
  for (const Silence& run : QuietRuns(v, from))
    if (run.at >= kBlock && Loud(v, run.at - kBlock, kBlock) && Loud(v, run.at + run.frames, kBlock))
      holes.push_back(run);
  return holes;
}

}  // namespace heard
