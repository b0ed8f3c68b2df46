/*
 * Turns SDL input into what the BIOS keyboard and code page 437 expect, in two independent
 * functions that share no state. One maps a key press to an ASCII and scan code pair by way of
 * KeyByName and KeyForChar. The other decodes a NUL-terminated UTF-8 string and looks up each
 * character outside ASCII.
 */
#include "host/sdl_keys.h"

#include <string>

#include "host/script.h"
#include "pc/font.h"

namespace host {

bool SpecialKey(const SDL_Keysym& ks, uint8_t& ascii, uint8_t& scan) {
  bool ctrl = (ks.mod & KMOD_CTRL) != 0;
  switch (ks.sym) {
    case SDLK_ESCAPE:
      return KeyByName("esc", ascii, scan);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return KeyByName("enter", ascii, scan);
    case SDLK_BACKSPACE:
      return KeyByName("backspace", ascii, scan);
    case SDLK_TAB:
      return KeyByName("tab", ascii, scan);
    case SDLK_UP:
      return KeyByName("up", ascii, scan);
    case SDLK_DOWN:
      return KeyByName("down", ascii, scan);
    case SDLK_LEFT:
      return KeyByName("left", ascii, scan);
    case SDLK_RIGHT:
      return KeyByName("right", ascii, scan);
    case SDLK_HOME:
      return KeyByName("home", ascii, scan);
    case SDLK_END:
      return KeyByName("end", ascii, scan);
    case SDLK_PAGEUP:
      return KeyByName("pgup", ascii, scan);
    case SDLK_PAGEDOWN:
      return KeyByName("pgdn", ascii, scan);
    case SDLK_INSERT:
      return KeyByName("ins", ascii, scan);
    case SDLK_DELETE:
      return KeyByName("del", ascii, scan);
    default:
      break;
  }
  // The key symbols are consecutive, so SDLK_F5 gives 5 and the name "f5". F12 is outside the
  // range and ends at the false below.
  if (ks.sym >= SDLK_F1 && ks.sym <= SDLK_F11) {
    return KeyByName("f" + std::to_string(ks.sym - SDLK_F1 + 1), ascii, scan);
  }
  if (ctrl && ks.sym >= SDLK_a && ks.sym <= SDLK_z) {
    // Ctrl+letter: the control code, with the letter's key.
    uint8_t a, s;
    // Only the scan code is wanted here; the plain character in `a` is replaced by the control
    // code. Both outputs stay untouched when the lookup fails.
    if (!KeyForChar(static_cast<uint8_t>(ks.sym), a, s)) return false;
    // Ctrl+A gives 1 and Ctrl+Z gives 26.
    ascii = static_cast<uint8_t>(ks.sym - SDLK_a + 1);
    scan = s;
    return true;
  }
  return false;
}

std::vector<uint8_t> ToCp437(const char* utf8) {
  std::vector<uint8_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) {
      cp = *p;
      n = 1;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      n = 2;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      n = 3;
    } else {
      cp = *p & 0x07;
      n = 4;
    }
    for (int i = 1; i < n; ++i) {
      // The terminating NUL is no continuation byte either, so a sequence cut off at the end of
      // the string stops here and is not read past.
      if ((p[i] & 0xC0) != 0x80) {
        // Skips only the bytes accepted so far; the one that broke the sequence starts the next
        // character. C3 41 thus comes out as "?" and "A".
        n = i;
        cp = '?';
        break;
      }
      // Each continuation byte adds six bits: for C3 A9, 3 << 6 | 0x29 is 0xE9.
      cp = cp << 6 | (p[i] & 0x3F);
    }
    p += n;
    if (cp < 0x80) {
      out.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // The upper half of code page 437, as the machine's fonts show it.
    for (int code = 128; code < 256; ++code) {
      if (pc::Cp437ToUnicode(static_cast<uint8_t>(code)) == cp) {
        out.push_back(static_cast<uint8_t>(code));
        break;
      }
    }
  }
  return out;
}

}  // namespace host
