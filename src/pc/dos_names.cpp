#include "pc/dos_names.h"

#include <unordered_map>

#include "pc/dos_codepage.h"

namespace pc::dosname {

bool validChar(unsigned char c) {
  if (c >= 128) return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~':
      return true;
    default:
      return false;
  }
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

namespace {

bool allValid(std::string_view s) {
  for (char c : s)
    if (!validChar(static_cast<unsigned char>(c))) return false;
  return true;
}

// Up to `limit` valid, batch-safe characters of `s` in upper case, the
// others dropped.
std::string validPrefix(std::string_view s, size_t limit) {
  std::string r;
  for (char c : s) {
    if (r.size() >= limit) break;
    char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (validChar(static_cast<unsigned char>(u)) && u != '%') r.push_back(u);
  }
  return r;
}

// An alias read back from what was given before: the shape this file gives.
bool aliasShaped(std::string_view a) { return a.find('~') != std::string_view::npos && canBeGiven(a); }

int digits(uint32_t n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

}  // namespace

bool isValid83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8 || !allValid(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view ext = name.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && allValid(ext);
}

bool batchSafe(std::string_view name) { return name.find('%') == std::string_view::npos; }

bool canBeGiven(std::string_view upperName) {
  return isValid83(upperName) && batchSafe(upperName) && !isDeviceName(upperName);
}

bool isAlias(std::string_view host, std::string_view dos) {
  if (host.size() != dos.size()) return true;
  for (size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != dos[i]) return true;
  }
  return false;
}

bool isDeviceName(std::string_view upperName) { return upperName.substr(0, upperName.find('.')) == "NUL"; }

std::string truncateComponent(std::string_view comp) {
  size_t dot = comp.find('.');
  std::string_view base = comp.substr(0, dot);
  if (base.empty()) return std::string(comp);
  if (dot == std::string_view::npos) return std::string(base.substr(0, 8));
  std::string_view ext = comp.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return std::string(comp);
  std::string r(base.substr(0, 8));
  if (!ext.empty()) {
    r.push_back('.');
    r.append(ext.substr(0, 3));
  }
  return r;
}

Field field(std::string_view name) {
  Field f;
  f.fill(' ');
  if (name == "." || name == "..") {
    for (size_t i = 0; i < name.size(); ++i) f[i] = '.';
    return f;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  for (size_t i = 0; i < base.size() && i < 8; ++i) f[i] = base[i];
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    for (size_t i = 0; i < ext.size() && i < 3; ++i) f[8 + i] = ext[i];
  }
  return f;
}

bool patternField(std::string_view pattern, Field& out) {
  out.fill(' ');
  if (pattern == "." || pattern == "..") {
    out = field(pattern);
    return true;
  }
  size_t dot = pattern.find('.');
  std::string_view base = pattern.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
  if (ext.find('.') != std::string_view::npos) return false;
  auto fill = [&](std::string_view part, size_t at, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return true;
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::vector<std::string> assignNames(const std::vector<std::string>& hosts, const GivenAliases* given) {
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  return assignNames(views, given);
}

std::vector<std::string> assignNames(const std::vector<std::string_view>& hosts, const GivenAliases* given,
                                     NameIndex* index) {
  std::vector<std::string> out(hosts.size());
  // Every name taken is one of `out`: the set of them is a table of positions.
  NameIndex own;
  NameIndex& taken = index ? *index : own;
  taken.reset(hosts.size());
  auto name = [&out](uint32_t i) -> const std::string& { return out[i]; };
  auto take = [&](size_t i, std::string n) {
    out[i] = std::move(n);
    if (taken.insert(static_cast<uint32_t>(i), name)) return true;
    out[i].clear();
    return false;
  };
  std::vector<size_t> needAlias;

  // First the aliases given before: each keeps naming its host name for as
  // long as that exists, whatever has appeared beside it since. Both lists
  // are sorted by host name, so one pass over them pairs them up.
  if (given && !given->empty()) {
    size_t j = 0;
    for (size_t i = 0; i < hosts.size() && j < given->size(); ++i) {
      while (j < given->size() && (*given)[j].host < hosts[i]) ++j;
      if (j < given->size() && (*given)[j].host == hosts[i] && aliasShaped((*given)[j].alias))
        take(i, std::string((*given)[j].alias));
    }
  }

  // Then the names DOS can show as they are; sorted order decides which of
  // several case variants keeps the plain name.
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (!out[i].empty()) continue;
    std::string_view h = hosts[i];
    // Longer than "12345678.123" cannot be 8.3: no upper-case copy made.
    // A name written in UTF-8 letters beyond ASCII would show as the
    // code page's signs for its bytes: it is given an alias of its letters.
    bool plain = !h.empty() && h[0] != '.' && h.size() <= 12 && !hasUtf8Letters(h);
    std::string u;
    if (plain) {
      u = upper(h);
      plain = canBeGiven(u);
    }
    if (!plain || !take(i, std::move(u))) needAlias.push_back(i);
  }

  // Then BASE~N.EXT for the rest, N counted per stem in sorted order. Names
  // next to each other in that order mostly share their stem: the last
  // one's count is at hand.
  std::unordered_map<std::string, uint32_t> nextNumber;
  std::string lastStem;
  uint32_t* lastCount = nullptr;
  for (size_t k = 0; k < needAlias.size(); ++k) {
    const size_t i = needAlias[k];
    // The names lie wherever their caller keeps them: the next ones are
    // asked for while this one is worked on.
    if (k + 16 < needAlias.size() && !hosts[needAlias[k + 16]].empty()) {
      std::string_view ahead = hosts[needAlias[k + 16]];
      __builtin_prefetch(ahead.data());
      __builtin_prefetch(ahead.data() + ahead.size() - 1);
    }
    std::string_view h = hosts[i];
    std::string letters;
    if (hasUtf8Letters(h)) h = letters = asciiLetters(h);
    size_t lastDot = h.rfind('.');
    std::string_view before = lastDot == std::string_view::npos ? h : h.substr(0, lastDot);
    std::string_view after = lastDot == std::string_view::npos ? std::string_view() : h.substr(lastDot + 1);
    std::string base = validPrefix(before, 6);
    if (base.empty()) base.push_back('_');  // not = "_": GCC 12 warns of an overlap there (-Wrestrict)
    std::string ext = validPrefix(after, 3);
    std::string stem = base;
    stem += '.';
    stem += ext;
    if (!lastCount || stem != lastStem) {
      lastCount = &nextNumber.try_emplace(stem, 1).first->second;
      lastStem = std::move(stem);
    }
    uint32_t& n = *lastCount;
    for (;; ++n) {
      int d = digits(n);
      if (d > 6) break;  // "X~999999" is the last one there is
      char alias[13];
      size_t len = std::min<size_t>(base.size(), 7 - d);
      base.copy(alias, len);
      alias[len++] = '~';
      for (int k = d - 1, v = static_cast<int>(n); k >= 0; --k, v /= 10)
        alias[len + k] = static_cast<char>('0' + v % 10);
      len += d;
      if (!ext.empty()) {
        alias[len++] = '.';
        len += ext.copy(alias + len, 3);
      }
      if (take(i, std::string(alias, len))) {
        ++n;
        break;
      }
    }
  }
  return out;
}

}  // namespace pc::dosname
