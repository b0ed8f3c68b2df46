// Text typed in the window as the machine gets it: UTF-8 turned into code
// page 437, the characters the code page lacks left out.
#include "host/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WindowText, Utf8BecomesCodePage437) {
  struct Case {
    const char* utf8;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"Abc 1", {'A', 'b', 'c', ' ', '1'}},
      {"\xC3\xA9t\xC3\xA9", {0x82, 't', 0x82}},              // é
      {"\xC3\x87\xC3\xBC", {0x80, 0x81}},                    // Ç ü: the first codes of the upper half
      {"\xE2\x96\x91\xE2\x95\xAC", {0xB0, 0xCE}},            // ░ ╬
      {"\xCE\xB1\xC3\x9F\xE2\x88\x9E", {0xE0, 0xE1, 0xEC}},  // α ß ∞
      {"\xC2\xA0", {0xFF}},                                  // no-break space, the last code
      {"\xE2\x82\xAC\xF0\x9F\x98\x80x", {'x'}},              // € and an emoji are not in the code page
  };
  for (const Case& c : cases) EXPECT_EQ(host::ToCp437(c.utf8), c.codes) << c.utf8;
}

}  // namespace
