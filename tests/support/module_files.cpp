/*
 * Writes each format front to back into a growing byte buffer, with small functions for its
 * patterns, instruments and samples. XM needs no file offsets, so its parts simply follow one
 * another. S3M and IT point to their parts, so room for pointers and sample headers is reserved
 * first and filled in once the place of the data is known. The same square tone serves all three,
 * coded as each format wants it.
 */
#include "support/module_files.h"

#include <cstdint>

namespace testsupport {

namespace {

constexpr int kToneBytes = 64;  // one period of the square tone, looped

// An output buffer for little-endian fields: 0x0104 is stored as 04 01. The set functions
// overwrite bytes that must already be there, the others append.
struct Bytes {
  std::string b;
  void u8(int v) { b.push_back(static_cast<char>(v & 0xFF)); }
  void u16(int v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(uint32_t v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  }
  // Cuts or pads with zeros to exactly the width, so the fields after it keep their offsets.
  void text(const std::string& s, size_t width) {
    std::string t = s.substr(0, width);
    t.resize(width, '\0');
    b += t;
  }
  void zeros(size_t n) { b.append(n, '\0'); }
  void padTo(size_t multiple) {
    while (b.size() % multiple) u8(0);
  }
  void set16(size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  void set32(size_t at, uint32_t v) {
    set16(at, static_cast<int>(v & 0xFFFF));
    set16(at + 2, static_cast<int>(v >> 16));
  }
};

// The tone as signed samples: half a period high, half low.
int ToneAt(int i) { return i < kToneBytes / 2 ? 48 : -48; }

// ---- XM ----

void XmPattern(Bytes& o) {
  o.u32(9);  // header length
  o.u8(0);   // packing
  o.u16(64);
  Bytes data;
  // Row 0, channel 1: C-4 of instrument 1; every other cell empty (0x80).
  data.u8(0x80 | 0x01 | 0x02);
  // Notes count from 1 at C-0, so C-4 is 4 * 12 + 1 = 49.
  data.u8(49);
  data.u8(1);
  // Two channels of 64 rows make 128 cells, one of them written above; the packed data are 3 + 127
  // = 130 bytes.
  for (int cell = 1; cell < 64 * 2; ++cell) data.u8(0x80);
  o.u16(static_cast<int>(data.b.size()));
  o.b += data.b;
}

void XmInstrument(Bytes& o, const std::string& name) {
  // The header's size counts this field too: the bytes from here to the end of the 22 zeros below
  // are 263.
  o.u32(263);
  o.text(name, 22);
  o.u8(0);
  o.u16(1);   // one sample
  o.u32(40);  // its header's size
  o.zeros(96 + 48 + 48);
  o.zeros(14);  // envelope points, sustain and loops, types, vibrato
  o.u16(0);     // fade-out
  o.zeros(22);
  o.u32(kToneBytes);
  o.u32(0);
  o.u32(kToneBytes);  // looped whole
  o.u8(64);
  o.u8(0);
  o.u8(1);  // forward loop, 8 bits
  o.u8(128);
  o.u8(0);
  o.u8(0);
  o.text(name, 22);
  int last = 0;  // delta coded
  for (int i = 0; i < kToneBytes; ++i) {
    // Each byte is the change from the sample before: 48 first, then zeros, then -96 (stored as
    // 0xA0) where the tone drops, then zeros again.
    o.u8(ToneAt(i) - last);
    last = ToneAt(i);
  }
}

// ---- S3M ----

void S3mPattern(Bytes& o) {
  Bytes rows;
  rows.u8(0x20);  // channel 1: note and instrument
  rows.u8(0x40);  // C-4
  rows.u8(1);
  for (int row = 0; row < 64; ++row) rows.u8(0);  // the ends of the rows
  // The length counts its own two bytes: 3 for the note and 64 row ends make 67, so 69 is written.
  o.u16(static_cast<int>(rows.b.size()) + 2);
  o.b += rows.b;
}

void S3mSample(Bytes& o, const std::string& name, size_t dataAt) {
  o.u8(1);
  o.text("", 12);
  // The data's place is given in units of 16 bytes, high byte first and then the low word, so the
  // data must start at a multiple of 16.
  const size_t para = dataAt / 16;
  o.u8(static_cast<int>(para >> 16));
  o.u16(static_cast<int>(para & 0xFFFF));
  o.u32(kToneBytes);
  o.u32(0);
  o.u32(kToneBytes);
  o.u8(64);
  o.u8(0);
  o.u8(0);
  o.u8(1);  // looped
  o.u32(8363);
  o.zeros(12);
  o.text(name, 28);
  o.b += "SCRS";
}

// ---- IT ----

void ItSample(Bytes& o, const std::string& name, uint32_t dataAt) {
  o.b += "IMPS";
  o.text("", 12);
  o.u8(0);
  o.u8(64);
  o.u8(0x01 | 0x10);  // sample data, looped
  o.u8(64);
  o.text(name, 26);
  o.u8(1);  // signed
  o.u8(32);
  o.u32(kToneBytes);
  o.u32(0);
  o.u32(kToneBytes);
  o.u32(8363);
  o.u32(0);
  o.u32(0);
  o.u32(dataAt);
  o.zeros(4);
}

void ItPattern(Bytes& o) {
  Bytes rows;
  rows.u8(0x81);  // channel 1, a new mask
  rows.u8(0x03);  // note and instrument
  rows.u8(60);    // C-5, IT's middle C
  rows.u8(1);
  for (int row = 0; row < 64; ++row) rows.u8(0);
  // Only the packed rows count, 4 + 64 = 68 bytes, not the eight bytes of header before them.
  o.u16(static_cast<int>(rows.b.size()));
  o.u16(64);
  o.zeros(4);
  o.b += rows.b;
}

}  // namespace

std::string XmFile(const std::string& title, const std::vector<std::string>& instruments, int orders) {
  Bytes o;
  o.b += "Extended Module: ";
  o.text(title, 20);
  o.u8(0x1A);
  o.text("quib fixture", 20);
  o.u16(0x0104);
  // Counted from this field on: 4 bytes, eight words and the order table of 256 make 276. The
  // table has a fixed size, so more than 256 orders do not fit.
  o.u32(276);
  o.u16(orders);
  o.u16(0);
  o.u16(2);  // channels
  o.u16(1);  // patterns
  o.u16(static_cast<int>(instruments.size()));
  o.u16(1);  // linear frequencies
  o.u16(6);
  o.u16(125);
  o.zeros(256);  // every order plays pattern 0
  XmPattern(o);
  for (const std::string& name : instruments) XmInstrument(o, name);
  return o.b;
}

std::string S3mFile(const std::string& title, const std::vector<std::string>& samples, int orders) {
  Bytes o;
  o.text(title, 28);
  o.u8(0x1A);
  o.u8(16);
  o.u16(0);
  // One order becomes two entries, the second filled with 0xFF below so that it plays nothing.
  const int orderCount = orders + (orders % 2);  // even, as Scream Tracker writes them
  o.u16(orderCount);
  o.u16(static_cast<int>(samples.size()));
  o.u16(1);
  o.u16(0);
  o.u16(0x1320);
  o.u16(2);  // unsigned samples
  o.b += "SCRM";
  o.u8(64);
  o.u8(6);
  o.u8(125);
  o.u8(0xB0);
  o.u8(0);
  o.u8(0);
  o.zeros(8);
  o.u16(0);
  // Channels 1 and 2 get the values 0 and 8, the first left and the first right one; 0xFF turns
  // the other 30 off.
  for (int c = 0; c < 32; ++c) o.u8(c < 2 ? c * 8 : 0xFF);
  for (int i = 0; i < orderCount; ++i) o.u8(i < orders ? 0 : 0xFF);
  const size_t pointers = o.b.size();
  // One word for each sample and a last one for the pattern, all in units of 16 bytes.
  o.zeros(2 * samples.size() + 2);
  o.padTo(16);
  std::vector<size_t> headers;
  for (size_t i = 0; i < samples.size(); ++i) {
    headers.push_back(o.b.size());
    o.zeros(80);
  }
  o.padTo(16);
  o.set16(pointers + 2 * samples.size(), static_cast<int>(o.b.size() / 16));
  S3mPattern(o);
  for (size_t i = 0; i < samples.size(); ++i) {
    o.padTo(16);
    const size_t dataAt = o.b.size();
    // The samples are unsigned here, so 48 becomes 176 and -48 becomes 80.
    for (int k = 0; k < kToneBytes; ++k) o.u8(ToneAt(k) + 128);
    Bytes h;
    S3mSample(h, samples[i], dataAt);
    // The header built is exactly 80 bytes, like the room kept for it; another length would shift
    // all that follows and spoil the offsets already taken.
    o.b.replace(headers[i], 80, h.b);
    o.set16(pointers + 2 * i, static_cast<int>(headers[i] / 16));
  }
  return o.b;
}

std::string ItFile(const std::string& title, const std::vector<std::string>& samples, int orders) {
  Bytes o;
  o.b += "IMPM";
  o.text(title, 26);
  o.u16(0x1004);
  o.u16(orders + 1);  // the list ends with 255
  o.u16(0);
  o.u16(static_cast<int>(samples.size()));
  o.u16(1);
  o.u16(0x0214);
  o.u16(0x0214);
  o.u16(0x01 | 0x08);  // stereo, linear slides; samples, no instruments
  o.u16(0);
  o.u8(128);
  o.u8(48);
  o.u8(6);
  o.u8(125);
  o.u8(128);
  o.u8(0);
  o.u16(0);
  o.u32(0);
  o.u32(0);
  for (int c = 0; c < 64; ++c) o.u8(32);
  for (int c = 0; c < 64; ++c) o.u8(64);
  for (int i = 0; i < orders; ++i) o.u8(0);
  o.u8(255);
  const size_t pointers = o.b.size();
  // Pointers are four bytes wide and hold plain file offsets, so nothing here needs padding to 16.
  // The pattern's pointer comes after those of the samples.
  o.zeros(4 * samples.size() + 4);
  std::vector<size_t> headers;
  for (size_t i = 0; i < samples.size(); ++i) {
    headers.push_back(o.b.size());
    o.zeros(80);
  }
  o.set32(pointers + 4 * samples.size(), static_cast<uint32_t>(o.b.size()));
  ItPattern(o);
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint32_t dataAt = static_cast<uint32_t>(o.b.size());
    for (int k = 0; k < kToneBytes; ++k) o.u8(ToneAt(k));
    Bytes h;
    ItSample(h, samples[i], dataAt);
    o.b.replace(headers[i], 80, h.b);
    o.set32(pointers + 4 * i, static_cast<uint32_t>(headers[i]));
  }
  return o.b;
}

}  // namespace testsupport
