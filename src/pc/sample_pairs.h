// Both sides of a stereo frame worked on at once, for the sound paths that
// run for every sample. Each side gets the same operations in the same order
// as it would alone, so the samples are exactly those of the one-side-at-a-
// time arithmetic; only the work is done in pairs (SSE2 where there is one).
#pragma once
#include <algorithm>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pc {

using SamplePair = double __attribute__((vector_size(16)));

// Rounds to the nearest whole number, halves away from zero, as lround
// does, for magnitudes below 2^31: the difference from the value cut toward
// zero is exact there, and decides.
inline int32_t RoundHalfAway(double v) {
  int32_t t = static_cast<int32_t>(v);
  double d = v - t;
  return t + (d >= 0.5) - (d <= -0.5);
}

// The frame at `p` (two int32 samples, L R).
inline SamplePair LoadPair(const int32_t* p) {
#ifdef __SSE2__
  return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
#else
  return SamplePair{static_cast<double>(p[0]), static_cast<double>(p[1])};
#endif
}

// The two frames at `p` (four int16 samples, L R L R).
inline void LoadPairs(const int16_t* p, SamplePair& x0, SamplePair& x1) {
#ifdef __SSE2__
  __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  v = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // four sign-extended samples
  x0 = _mm_cvtepi32_pd(v);
  x1 = _mm_cvtepi32_pd(_mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
#else
  x0 = SamplePair{static_cast<double>(p[0]), static_cast<double>(p[1])};
  x1 = SamplePair{static_cast<double>(p[2]), static_cast<double>(p[3])};
#endif
}

#ifdef __SSE2__
// RoundHalfAway of both sides, in the two low 32-bit lanes.
inline __m128i RoundPairLanes(__m128d v) {
  __m128i t = _mm_cvttpd_epi32(v);  // toward zero
  __m128d d = _mm_sub_pd(v, _mm_cvtepi32_pd(t));
  // The comparisons give all ones (-1) in each 64-bit lane where true; their
  // low halves go to the two low 32-bit lanes.
  __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(d, _mm_set1_pd(0.5))), _MM_SHUFFLE(3, 3, 2, 0));
  __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(d, _mm_set1_pd(-0.5))), _MM_SHUFFLE(3, 3, 2, 0));
  return _mm_add_epi32(_mm_sub_epi32(t, up), down);
}
#endif

// RoundHalfAway of both sides, stored at `out` (L R).
inline void StoreRounded(SamplePair v, int32_t* out) {
#ifdef __SSE2__
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), RoundPairLanes(v));
#else
  out[0] = RoundHalfAway(v[0]);
  out[1] = RoundHalfAway(v[1]);
#endif
}

// Both sides clamped to the 16-bit range (as std::clamp does, for any number
// a filter gives), rounded, and added into the frame at `mix`; the sum of the
// two rounded sides is returned.
inline int32_t AddRounded16(SamplePair v, int32_t* mix) {
#ifdef __SSE2__
  __m128i t = RoundPairLanes(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0)));
  __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mix));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mix), _mm_add_epi32(m, t));
  return _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_shuffle_epi32(t, _MM_SHUFFLE(1, 1, 1, 1)));
#else
  int32_t l = RoundHalfAway(std::clamp(v[0], -32768.0, 32767.0));
  int32_t r = RoundHalfAway(std::clamp(v[1], -32768.0, 32767.0));
  mix[0] += l;
  mix[1] += r;
  return l + r;
#endif
}

// Two mono samples, each clamped to the 16-bit range and rounded as
// AddRounded16 does a side, and each added into both sides of its own frame
// (the two frames at `mix`); the two rounded samples go to `rounded`.
inline void AddRoundedMono16(SamplePair v, int32_t* mix, int32_t* rounded) {
#ifdef __SSE2__
  __m128i t = RoundPairLanes(_mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0)));
  __m128i* m = reinterpret_cast<__m128i*>(mix);
  _mm_storeu_si128(m, _mm_add_epi32(_mm_loadu_si128(m), _mm_unpacklo_epi32(t, t)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(rounded), t);
#else
  for (int k = 0; k < 2; ++k) {
    rounded[k] = RoundHalfAway(std::clamp(v[k], -32768.0, 32767.0));
    mix[2 * k] += rounded[k];
    mix[2 * k + 1] += rounded[k];
  }
#endif
}

// `count` samples clamped to the 16-bit range.
inline void Saturate16(const int32_t* in, int16_t* out, size_t count) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 8 <= count; i += 8) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(a, b));
  }
#endif
  for (; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp<int32_t>(in[i], -32768, 32767));
}

// Adds each of `frames` mono samples to both sides of its frame in `mix`;
// true when every sample was 0.
inline bool AddMonoToBoth(const int16_t* mono, int32_t* mix, size_t frames) {
  size_t i = 0;
#ifdef __SSE2__
  __m128i any = _mm_setzero_si128();
  for (; i + 4 <= frames; i += 4) {
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mono + i));
    any = _mm_or_si128(any, v);
    v = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);  // four samples, sign-extended
    __m128i* out = reinterpret_cast<__m128i*>(mix + 2 * i);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_unpacklo_epi32(v, v)));
    _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_unpackhi_epi32(v, v)));
  }
  bool silent = _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
#else
  bool silent = true;
#endif
  for (; i < frames; ++i) {
    int32_t v = mono[i];
    silent &= v == 0;
    mix[2 * i] += v;
    mix[2 * i + 1] += v;
  }
  return silent;
}

}  // namespace pc
