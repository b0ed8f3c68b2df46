// Host names are UTF-8; DOS and its programs see code page 437, the code
// page the machine's screen fonts are laid out in. A long name handed to a
// program is in the code page (so that it draws as its letters), an alias
// is made of the ASCII letters a name's accented letters come from
// ("Café" -> "CAFE"), as the DOS of the time could show on any code page.
#pragma once
#include <string>
#include <string_view>

namespace pc::dosname {

// True when `host` is valid UTF-8 and holds at least one character beyond
// ASCII: a name a host wrote in letters rather than in code page bytes.
bool hasUtf8Letters(std::string_view host);

// The UTF-8 name with each character beyond ASCII given as the ASCII
// letters it is written with (é -> e, ß -> ss, Æ -> AE); punctuation of
// those ranges is left out, other characters become '_'.
std::string asciiLetters(std::string_view utf8);

// A host name as a DOS program reads it: each UTF-8 character as its code
// page 437 code ('?' where there is none); a name that is not UTF-8 is
// taken as code page bytes already.
std::string hostToCodePage(std::string_view host);

// Code page 437 text as UTF-8 (for the host's window title).
std::string codePageToUtf8(std::string_view text);

// Both the same name, letter case aside (ASCII and the code page's own
// pairs of accented letters).
bool sameNameAnyCase(std::string_view a, std::string_view b);

// Whether a long name matches a pattern of a long-name search: '*' any run
// of characters, '?' one, in any letter case; a pattern ending in ".*"
// also matches names without an extension, as "*.*" matches every name.
bool longNameMatches(std::string_view pattern, std::string_view name);

}  // namespace pc::dosname
