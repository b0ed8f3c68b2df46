// libFuzzer target for host folder names: files with names made from the
// input bytes (NUL separates names, '/' is dropped) in one folder; every
// entry DOS lists gets the 8.3 name the alias rules give it, opens the very
// file it stands for, and is found again by its own name as a search
// pattern. Every file made is listed once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/host_path.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "pc/dos.h"
#include "pc/dos_names.h"

namespace {

// Windows' file systems hold fewer names than POSIX ones: none with '<',
// '>', ':', '"', '\\', '|', '?', '*' or a control character, none ending in a
// dot or a blank, no device names, one file for the spellings of a name in
// other letter cases, and only what UTF-16 spells. There the files are the
// ones the host made.
#if defined(_WIN32)
constexpr bool kEveryNameIsMade = false;
#else
constexpr bool kEveryNameIsMade = true;
#endif

// Whether Windows' file systems hold a file named `n` (of at most 255
// bytes, neither "." nor ".."): not asked of the host, which under Wine
// makes some of the others under names of its own.
bool WindowsHolds(const std::string& n) {
  if (n.find_first_of("<>:\"\\|?*") != std::string::npos || n.back() == '.' || n.back() == ' ') return false;
  for (unsigned char c : n)
    if (c < 0x20 || c >= 0x80) return false;  // beyond ASCII: left to the tests of names in UTF-8
  return !pc::dosname::isDeviceName(common::UpperAscii(n.substr(0, n.find('.'))));
}

// Whether the host path `p` lies in the folder `dir` or is it, whatever
// separators the host spells them with.
bool Beneath(const std::string& p, const std::string& dir) {
  const auto rel = common::HostPath(p).lexically_normal().lexically_relative(common::HostPath(dir).lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = fuzz::ScratchDir("names");
  std::filesystem::create_directories(root + "/D");
  const std::string dir = root + "/D";

  // The names: NUL-separated, '/' dropped, at most 255 bytes, no "." or
  // "..", at most 40 of them.
  std::set<std::string> names;
  std::string cur;
  auto take = [&]() {
    if (cur.size() > 255) cur.resize(255);
    if (!cur.empty() && cur != "." && cur != ".." && names.size() < 40) names.insert(cur);
    cur.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      take();
    } else if (data[i] != '/') {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  take();
  for (const std::string& n : names) {
    if (!kEveryNameIsMade && !WindowsHolds(n)) continue;
    if (!fuzz::TryWriteHostFile(dir + "/" + n, n) && kEveryNameIsMade) fuzz::Fail("write", dir + "/" + n);
  }
  // The files as the host lists them, each holding its own host name, so
  // that an open shows which file it got.
  std::set<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(common::HostPath(dir)))
    made.insert(common::Utf8Of(e.path().filename()));
  if (kEveryNameIsMade) FUZZ_CHECK(made == names, "the host made other names than it was given");
  for (const std::string& n : made) fuzz::WriteHostFile(dir + "/" + n, n);

  // The 8.3 names the rules give, by host name.
  const std::vector<std::string> sorted(made.begin(), made.end());
  const std::vector<std::string> assigned = pc::dosname::assignNames(sorted);
  FUZZ_CHECK(assigned.size() == sorted.size(), "assignNames gave another count");
  std::map<std::string, std::string> expected;  // 8.3 name -> host name
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (assigned[i].empty()) continue;  // no DOS name left for it
    FUZZ_CHECK(pc::dosname::isValid83(assigned[i]), "invalid 8.3 name " + assigned[i]);
    FUZZ_CHECK(expected.emplace(assigned[i], sorted[i]).second, "two files share " + assigned[i]);
  }

  pc::Dos dos;
  dos.mount('C', dir, false);
  pc::FindBuffer dta;
  std::set<std::string> listed;
  const uint8_t all = pc::dos_attr::kHidden | pc::dos_attr::kSystem | pc::dos_attr::kDirectory;
  for (uint16_t r = dos.findFirst("C:\\*.*", all, dta); r == 0; r = dos.findNext(dta)) {
    const std::string alias = dta.name();
    FUZZ_CHECK(listed.insert(alias).second, "listed twice: " + alias);
    auto it = expected.find(alias);
    FUZZ_CHECK(it != expected.end(), "listed but not a name of the rules: " + alias);
    const std::string& hostName = it->second;
    FUZZ_CHECK(dta.size() == hostName.size(), "size of " + alias);

    // The alias opens the file it names.
    uint16_t err = 0;
    const int h = dos.open("C:\\" + alias, pc::OpenMode::Read, err);
    FUZZ_CHECK(h >= 0, "cannot open " + alias + ", error " + std::to_string(err));
    std::string got(hostName.size() + 1, '\0');
    const long n = dos.read(h, got.data(), got.size(), err);
    FUZZ_CHECK(n == static_cast<long>(hostName.size()), "read of " + alias);
    got.resize(static_cast<size_t>(n));
    FUZZ_CHECK(got == hostName, alias + " opened another file");
    dos.close(h, err);

    // In lower case, and as its own search pattern, it is the same file.
    FUZZ_CHECK(dos.attributes("c:\\" + alias, err) >= 0, "lower-case " + alias + " not found");
    pc::FindBuffer one;
    FUZZ_CHECK(dos.findFirst("C:\\" + alias, all, one) == 0 && one.name() == alias, "search for " + alias);
    FUZZ_CHECK(dos.findNext(one) != 0, "search for " + alias + " found a second entry");
    FUZZ_CHECK(common::HostPath(dos.hostPath("C:\\" + alias).value_or("")) ==
                   common::HostPath(dir) / common::HostPath(hostName),
               "host path of " + alias);
  }
  FUZZ_CHECK(listed.size() == expected.size(),
             "listed " + std::to_string(listed.size()) + " of " + std::to_string(expected.size()));

  // Whatever the host names are, typed as paths they stay on the drive.
  for (const std::string& n : names) {
    uint16_t err = 0;
    const int h = dos.open("C:\\" + n, pc::OpenMode::Read, err);
    if (h >= 0) dos.close(h, err);
    auto p = dos.hostPath("C:\\" + n);
    if (p) FUZZ_CHECK(Beneath(*p, dir), "left the drive: " + *p);
  }
  return 0;
}
