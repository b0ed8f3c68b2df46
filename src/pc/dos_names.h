// 8.3 names: which host names DOS can show as they are, the aliases of the
// others, and the 11-character name fields that wildcards are matched on.
//
// A DOS directory entry holds an 8-character name and a 3-character
// extension, blank padded; DOS compares those fields, never the joined
// "NAME.EXT" text. Everything here is pure string work, shared by the
// folder listings and the path resolver.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::dosname {

// A character a DOS file name may hold: A-Z, 0-9, ! # $ % & ' ( ) - @ ^ _ `
// { } ~ and the bytes 128-255 (code page letters). Lower case is not valid:
// DOS upper-cases names before it looks at them.
bool validChar(unsigned char c);

// ASCII a-z to A-Z; bytes 128-255 are left as they are.
std::string upper(std::string_view s);

// True when `name` (already upper case) is a DOS name "BASE" or "BASE.EXT":
// base 1-8 valid characters, an optional extension of 1-3, one dot at most.
bool isValid83(std::string_view name);

// True when a host name DOS can show as it is may keep it: not '%' in it,
// which a batch file's parameter substitution (%1) would eat, so that every
// name listed can be put on a batch line as it is.
bool batchSafe(std::string_view name);

// A name DOS may give a new host file or take an existing one to: a valid
// 8.3 name that is batch safe and not a device.
bool canBeGiven(std::string_view upperName);

// The device names DOS answers in every directory. Only NUL exists on this
// machine; a host file of that base name is given an alias so it stays
// reachable.
bool isDeviceName(std::string_view upperName);

// What DOS does with a typed path component: split at the first dot, keep 8
// characters of the base and 3 of the extension, drop a trailing dot.
// Components that do not have that shape ("..." or "A.B.C") are returned
// unchanged, and will not be found.
std::string truncateComponent(std::string_view comp);

// The 11-byte blank-padded name field of a valid 8.3 name ("SONG.MOD" ->
// "SONG    MOD"); "." and ".." as DOS stores them.
using Field = std::array<char, 11>;
Field field(std::string_view name83);

// A search pattern as DOS parses it into the 11-byte field: `*` fills the
// rest of its part (base or extension) with `?`, characters past 8 or 3 are
// dropped. False for a pattern with more than one dot.
bool patternField(std::string_view pattern, Field& out);

// `?` matches any character, the padding blank included.
inline bool matches(const Field& pattern, const Field& name) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool hasWildcard(std::string_view s);

// An alias given before, and the host name it names.
struct GivenAlias {
  std::string_view host;
  std::string_view alias;
  bool operator==(const GivenAlias&) const = default;
};
// The aliases given before in a folder, sorted by host name in byte order.
// The views are of strings kept by whoever made the list.
using GivenAliases = std::vector<GivenAlias>;

// A set of names kept elsewhere, by their positions there: an open-addressed
// table of positions, so that a folder of any size costs one small array
// and no allocation per name. `at(i)` gives the name at position i.
class NameIndex {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  void reset(size_t capacity) {
    size_t n = 16;
    while (n < capacity * 2) n <<= 1;
    slots_.assign(n, kNone);
  }

  // The position of `name`, or kNone.
  template <class At>
  uint32_t find(std::string_view name, At at) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t h = hashOf(name) & mask;; h = (h + 1) & mask) {
      uint32_t i = slots_[h];
      if (i == kNone) return kNone;
      if (std::string_view(at(i)) == name) return i;
    }
  }

  // Adds position i under its name: false (and nothing added) when that
  // name is there already. At most `capacity` positions.
  template <class At>
  bool insert(uint32_t i, At at) {
    const std::string_view name = at(i);
    const size_t mask = slots_.size() - 1;
    for (size_t h = hashOf(name) & mask;; h = (h + 1) & mask) {
      uint32_t j = slots_[h];
      if (j == kNone) {
        slots_[h] = i;
        return true;
      }
      if (std::string_view(at(j)) == name) return false;
    }
  }

 private:
  static size_t hashOf(std::string_view s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a, mixed at the end
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
  std::vector<uint32_t> slots_;
};

// The 8.3 names of one folder's host names, which must be sorted in byte
// order. A host name given an alias before (`given`) keeps it. Names that
// are valid, batch-safe 8.3 in upper case keep that form (the first of
// several that differ only in case); the others get BASE~N.EXT, numbered in
// order per BASE/EXT stem, skipping numbers whose result is taken. With
// nothing given the result depends on the host names alone. An empty
// result means the name cannot be given a DOS name (the numbers ran out).
// `index`, when given, is left holding the names given by their positions
// in the result.
std::vector<std::string> assignNames(const std::vector<std::string_view>& sortedHostNames,
                                     const GivenAliases* given = nullptr, NameIndex* index = nullptr);
std::vector<std::string> assignNames(const std::vector<std::string>& sortedHostNames,
                                     const GivenAliases* given = nullptr);

// True when `dos` is the alias of `host` rather than its own name.
bool isAlias(std::string_view host, std::string_view dos);

}  // namespace pc::dosname
