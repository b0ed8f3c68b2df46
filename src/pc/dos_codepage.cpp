/*
 * Converts names between UTF-8 and code page 437, spells them in ASCII letters, and compares or
 * matches them with letter case aside. The functions that read UTF-8 share one decoder, which
 * reports malformed bytes instead of failing. A host name is converted only once it has been found
 * to be UTF-8 throughout with something beyond ASCII in it; otherwise its bytes pass unchanged.
 * Comparison and matching go byte by byte, so they need code page text, one byte to a character.
 * Nothing is kept between calls.
 */
#include "pc/dos_codepage.h"

#include <cstdint>

#include "pc/font.h"

namespace pc::dosname {

namespace {

// Above 0x10FFFF, so it can never equal a decoded character.
constexpr uint32_t kBad = 0xFFFFFFFF;

// One UTF-8 character at s[p..); kBad (and one byte taken) when malformed.
uint32_t nextChar(std::string_view s, size_t& p) {
  // The caller must ensure p < s.size(). From here p moves again only on success, so after a
  // malformed sequence decoding resumes at the very next byte.
  const uint8_t b = static_cast<uint8_t>(s[p++]);
  if (b < 0x80) return b;
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return kBad;
  uint32_t ch = b & (0x3F >> extra);
  size_t q = p;
  for (int i = 0; i < extra; ++i, ++q) {
    if (q >= s.size() || (static_cast<uint8_t>(s[q]) & 0xC0) != 0x80) return kBad;
    ch = ch << 6 | (static_cast<uint8_t>(s[q]) & 0x3F);
  }
  // Least value per sequence length, which rejects overlong forms: C0 AF decodes to 0x2F, below
  // 0x80.
  static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (ch < kLeast[extra] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return kBad;
  p = q;
  return ch;
}

// U+00C0 to U+017F, two cells each: the ASCII letters each is written with
// (a blank for none).
constexpr std::string_view kLatin =
    "A A A A A A AEC E E E E I I I I D N O O O O O   O U U U U Y THss"
    "a a a a a a aec e e e e i i i i d n o o o o o   o u u u u y thy "
    "A a A a A a C c C c C c C c D d D d E e E e E e E e E e G g G g "
    "G g G g H h H h I i I i I i I i I i IJijJ j K k k L l L l L l L "
    "l L l N n N n N n n N n O o O o O o OEoeR r R r R r S s S s S s "
    "S s T t T t T t U u U u U u U u U u U u W w Y y Y Z z Z z Z z s ";

// U+00C9 (É) reads the two cells at (0xC9 - 0xC0) * 2 = 18, "E ", and adds just "E". kBad falls
// through to the last branch and becomes '_'.
void appendLetters(uint32_t ch, std::string& out) {
  if (ch >= 0xC0 && ch < 0x180) {
    for (char c : kLatin.substr((ch - 0xC0) * 2, 2))
      if (c != ' ') out.push_back(c);
  } else if (ch < 0xC0 || (ch >= 0x2000 && ch < 0x2070)) {
    // Latin-1's signs and the general punctuation (dashes, quotes) are no letters.
  } else {
    out.push_back('_');
  }
}

uint8_t codeOf(uint32_t ch) {
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  for (int c = 0x80; c < 0x100; ++c)
    if (Cp437ToUnicode(static_cast<uint8_t>(c)) == ch) return static_cast<uint8_t>(c);
  return '?';
}

void appendUtf8(uint32_t ch, std::string& out) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | ch >> 6));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | ch >> 12));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

// The code page's accented letters that have an upper-case code beside
// their lower-case one (ç Ç, ü Ü, é É, ä Ä, å Å, æ Æ, ö Ö, ñ Ñ).
constexpr std::string_view kLower = "\x87\x81\x82\x84\x86\x91\x94\xA4";
constexpr std::string_view kUpper = "\x80\x9A\x90\x8E\x8F\x92\x99\xA5";

// kLower and kUpper are paired by position, so they must keep equal length and order: 0x87 is
// first in one and becomes 0x80, first in the other.
char foldCase(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  size_t i = kLower.find(c);
  return i == std::string_view::npos ? c : kUpper[i];
}

}  // namespace

// One malformed byte anywhere makes the whole name count as not UTF-8.
bool hasUtf8Letters(std::string_view host) {
  bool beyond = false;
  for (size_t p = 0; p < host.size();) {
    uint32_t ch = nextChar(host, p);
    if (ch == kBad) return false;
    beyond |= ch >= 0x80;
  }
  return beyond;
}

std::string asciiLetters(std::string_view utf8) {
  std::string out;
  for (size_t p = 0; p < utf8.size();) {
    uint32_t ch = nextChar(utf8, p);
    if (ch < 0x80)
      out.push_back(static_cast<char>(ch));
    else
      appendLetters(ch, out);
  }
  return out;
}

std::string hostToCodePage(std::string_view host) {
  if (!hasUtf8Letters(host)) return std::string(host);
  std::string out;
  for (size_t p = 0; p < host.size();) out.push_back(static_cast<char>(codeOf(nextChar(host, p))));
  return out;
}

std::string codePageToUtf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    const uint8_t b = static_cast<uint8_t>(c);
    appendUtf8(b < 0x80 ? b : Cp437ToUnicode(b), out);
  }
  return out;
}

// UTF-8 arguments would give false matches: ä ends in byte A4, which folds to A5, the last byte of
// å.
bool sameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

namespace {

// On a mismatch only the latest '*' is retried, taking one more character each time. "*AB" against
// "AAB" fails at the second A, then restarts from there and matches.
bool globFrom(std::string_view p, std::string_view n) {
  size_t star = std::string_view::npos, resume = 0, i = 0, j = 0;
  while (j < n.size()) {
    if (i < p.size() && (p[i] == '?' || foldCase(p[i]) == foldCase(n[j]))) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == '*') {
      star = i++;
      resume = j;
    } else if (star != std::string_view::npos) {
      i = star + 1;
      j = ++resume;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  return i == p.size();
}

}  // namespace

bool longNameMatches(std::string_view pattern, std::string_view name) {
  if (globFrom(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         globFrom(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace pc::dosname
