#include "host/sdl_keys.h"

#include <string>

#include "host/script.h"

namespace host {

bool SpecialKey(const SDL_Keysym& ks, uint8_t& ascii, uint8_t& scan) {
  bool ctrl = (ks.mod & KMOD_CTRL) != 0;
  switch (ks.sym) {
    case SDLK_ESCAPE: return KeyByName("esc", ascii, scan);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyByName("enter", ascii, scan);
    case SDLK_BACKSPACE: return KeyByName("backspace", ascii, scan);
    case SDLK_TAB: return KeyByName("tab", ascii, scan);
    case SDLK_UP: return KeyByName("up", ascii, scan);
    case SDLK_DOWN: return KeyByName("down", ascii, scan);
    case SDLK_LEFT: return KeyByName("left", ascii, scan);
    case SDLK_RIGHT: return KeyByName("right", ascii, scan);
    case SDLK_HOME: return KeyByName("home", ascii, scan);
    case SDLK_END: return KeyByName("end", ascii, scan);
    case SDLK_PAGEUP: return KeyByName("pgup", ascii, scan);
    case SDLK_PAGEDOWN: return KeyByName("pgdn", ascii, scan);
    case SDLK_INSERT: return KeyByName("ins", ascii, scan);
    case SDLK_DELETE: return KeyByName("del", ascii, scan);
    default: break;
  }
  if (ks.sym >= SDLK_F1 && ks.sym <= SDLK_F11) {
    return KeyByName("f" + std::to_string(ks.sym - SDLK_F1 + 1), ascii, scan);
  }
  if (ctrl && ks.sym >= SDLK_a && ks.sym <= SDLK_z) {
    // Ctrl+letter: the control code, with the letter's key.
    uint8_t a, s;
    if (!KeyForChar(static_cast<uint8_t>(ks.sym), a, s)) return false;
    ascii = static_cast<uint8_t>(ks.sym - SDLK_a + 1);
    scan = s;
    return true;
  }
  return false;
}

std::vector<uint8_t> ToCp437(const char* utf8) {
  static const uint16_t high[128] = {
      0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
      0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
      0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
      0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
      0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
      0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
      0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
      0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
      0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
      0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
  std::vector<uint8_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; n = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; n = 3; }
    else { cp = *p & 0x07; n = 4; }
    for (int i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) { n = i; cp = '?'; break; }
      cp = cp << 6 | (p[i] & 0x3F);
    }
    p += n;
    if (cp < 0x80) { out.push_back(static_cast<uint8_t>(cp)); continue; }
    for (int i = 0; i < 128; ++i) {
      if (high[i] == cp) { out.push_back(static_cast<uint8_t>(128 + i)); break; }
    }
  }
  return out;
}

}  // namespace host
