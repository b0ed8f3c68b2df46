// What the window's keyboard and text input become for the BIOS keyboard.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace host {

// The BIOS keystroke of a key that text input does not deliver (Esc, Enter,
// the cursor and function keys, Ctrl+letter). False for any other key.
bool SpecialKey(const SDL_Keysym& ks, uint8_t& ascii, uint8_t& scan);

// UTF-8 text from the window, as code page 437 characters; characters that
// code page 437 does not have are dropped.
std::vector<uint8_t> ToCp437(const char* utf8);

}  // namespace host
