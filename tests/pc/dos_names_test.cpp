// The 8.3 name rules on their own: which host names keep their name, the
// aliases of the others, and the wildcard fields.
#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace dn = pc::dosname;

namespace {

struct AliasCase {
  std::vector<std::string> hosts;  // sorted in byte order
  std::vector<std::string> names;
};

TEST(DosNames, HostNamesGetTheirDosNames) {
  const std::vector<AliasCase> cases = {
      {{"SONG.MOD"}, {"SONG.MOD"}},
      {{"song.mod"}, {"SONG.MOD"}},
      {{"A"}, {"A"}},
      {{"12345678.123"}, {"12345678.123"}},
      // Valid characters, but too long a base; '%' is left out of aliases.
      {{"!#$%&'()-@^_`{}~.X"}, {"!#$&'(~1.X"}},
      // Names a batch line would change (%1) or cut (< > |) get aliases without them.
      {{"%1.mod"}, {"1~1.MOD"}},
      {{"100%.MOD"}, {"100~1.MOD"}},
      {{"%.mod"}, {"_~1.MOD"}},
      {{"a<b>c|d.mod"}, {"ABCD~1.MOD"}},
      {{"%1.mod", "1.mod"}, {"1~1.MOD", "1.MOD"}},
      {{"SONG.MOD", "Song.mod", "song.mod"}, {"SONG.MOD", "SONG~1.MOD", "SONG~2.MOD"}},
      {{"Long Song Name.mod"}, {"LONGSO~1.MOD"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{".hidden.mod"}, {"HIDDEN~1.MOD"}},
      {{".profile"}, {"_~1.PRO"}},
      {{"+++"}, {"_~1"}},
      {{"name."}, {"NAME~1"}},
      {{"nul.txt"}, {"NUL~1.TXT"}},
      {{"a:b\\c.mod"}, {"ABC~1.MOD"}},
      {{"tab\tname.mod"}, {"TABNAM~1.MOD"}},
      // UTF-8 letters beyond ASCII: an alias of the letters they are written with.
      {{"caf\xc3\xa9.mod"}, {"CAFE~1.MOD"}},
      {{"Caf\xc3\xa9 del Mar.mod"}, {"CAFEDE~1.MOD"}},
      {{"Stra\xc3\x9f"
        "e.xm"},
       {"STRASS~1.XM"}},
      {{"\xc3\x86ther \xe2\x80\x93 Mix.it"}, {"AETHER~1.IT"}},
      {{"\xe6\x9d\xb1\xe4\xba\xac.s3m"}, {"__~1.S3M"}},
      // Bytes that are not UTF-8 are code page letters, kept as they are.
      {{"caf\xe9.mod"}, {"CAF\xe9.MOD"}},
      {{std::string(300, 'x') + ".module"}, {"XXXXXX~1.MOD"}},
      {{"my song.it", "my_song.it"}, {"MYSONG~1.IT", "MY_SONG.IT"}},
  };
  for (const AliasCase& c : cases) {
    EXPECT_EQ(dn::assignNames(c.hosts), c.names) << c.hosts[0];
  }
}

struct GivenCase {
  std::vector<std::string> hosts;  // sorted in byte order
  dn::GivenAliases given;
  std::vector<std::string> names;
};

TEST(DosNames, AliasesGivenBeforeKeepTheirHostNames) {
  const std::vector<GivenCase> cases = {
      // A folder that sorts first appears beside one that had the alias.
      {{"My Music", "My Music Collection"}, {{"My Music Collection", "MYMUSI~1"}}, {"MYMUSI~2", "MYMUSI~1"}},
      // Nothing given: numbered in sorted order.
      {{"My Music", "My Music Collection"}, {}, {"MYMUSI~1", "MYMUSI~2"}},
      // A host name spelt like a given alias does not take it.
      {{"LONGNA~1", "longname one"}, {{"longname one", "LONGNA~1"}}, {"LONGNA~2", "LONGNA~1"}},
      // The alias of a host name that has gone is free again.
      {{"Long Song b.mod"}, {{"Long Song a.mod", "LONGSO~1.MOD"}}, {"LONGSO~1.MOD"}},
      // An alias kept across a case variant's going.
      {{"song.mod"}, {{"song.mod", "SONG~1.MOD"}}, {"SONG~1.MOD"}},
      // An alias given from a UTF-8 name's bytes before its letters were read keeps naming it.
      {{"Caf\xc3\xa9 del Mar.mod", "Caf\xc3\xa9 du Nord.mod"},
       {{"Caf\xc3\xa9 del Mar.mod",
         "CAF\xc3\xa9"
         "D~1.MOD"}},
       {"CAF\xc3\xa9"
        "D~1.MOD",
        "CAFEDU~1.MOD"}},
      // What is not an alias of ours is not taken from the state.
      {{"x y.mod"}, {{"x y.mod", "BAD NAME"}}, {"XY~1.MOD"}},
      {{"x y.mod"}, {{"x y.mod", "%1~1.MOD"}}, {"XY~1.MOD"}},
      {{"x y.mod", "z w.mod"}, {{"x y.mod", "AB~1.MOD"}, {"z w.mod", "AB~1.MOD"}}, {"AB~1.MOD", "ZW~1.MOD"}},
  };
  for (const GivenCase& c : cases) {
    EXPECT_EQ(dn::assignNames(c.hosts, &c.given), c.names) << c.hosts[0];
  }
}

TEST(DosNames, NumbersSkipTakenNamesAndShortenTheBase) {
  std::vector<std::string> hosts = {"LONGNA~2.MOD"};
  for (char c = 'a'; c <= 'l'; ++c) hosts.push_back(std::string("longname ") + c + ".mod");
  std::vector<std::string> want = {"LONGNA~2.MOD", "LONGNA~1.MOD", "LONGNA~3.MOD", "LONGNA~4.MOD", "LONGNA~5.MOD",
                                   "LONGNA~6.MOD", "LONGNA~7.MOD", "LONGNA~8.MOD", "LONGNA~9.MOD", "LONGN~10.MOD",
                                   "LONGN~11.MOD", "LONGN~12.MOD", "LONGN~13.MOD"};
  EXPECT_EQ(dn::assignNames(hosts), want);
}

TEST(DosNames, EveryAliasIsDistinctInALargeFolder) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 20000; ++i) hosts.push_back("track " + std::to_string(100000 + i) + " of the album.mod");
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> names = dn::assignNames(hosts);
  std::set<std::string> seen;
  for (const std::string& n : names) {
    EXPECT_TRUE(dn::isValid83(n)) << n;
    EXPECT_TRUE(seen.insert(n).second) << n;
  }
  EXPECT_EQ(names[0], "TRACK1~1.MOD");
  EXPECT_EQ(names[19999], "TR~20000.MOD");
}

TEST(DosNames, TypedComponentsAreCutAsDosCutsThem) {
  EXPECT_EQ(dn::truncateComponent("VERYLONGNAME.TEXT"), "VERYLONG.TEX");
  EXPECT_EQ(dn::truncateComponent("NAME."), "NAME");
  EXPECT_EQ(dn::truncateComponent("*.MODULE"), "*.MOD");
  EXPECT_EQ(dn::truncateComponent("..."), "...");
  EXPECT_EQ(dn::truncateComponent("A.B.C"), "A.B.C");
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosNames, WildcardsMatchTheNameAndExtensionFields) {
  const MatchCase cases[] = {
      {"*.MOD", "SONG.MOD", true},
      {"*.MOD", "A.MOD", true},
      {"*.MOD", "SONG.MO", false},
      {"*.MOD", "MOD", false},
      {"*", "README", true},
      {"*", "SONG.MOD", false},
      {"*.*", "SONG.MOD", true},
      {"*.*", "README", true},
      {"SONG?.MOD", "SONG.MOD", true},
      {"SONG?.MOD", "SONG1.MOD", true},
      {"SONG?.MOD", "SONG12.MOD", false},
      {"S*X.MOD", "SONG.MOD", true},
      {"????????.???", "A.B", true},
      {"SONG.MOD", "SONG.MOD", true},
      {"SONG.MOD", "SONG.MODX", true},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"..", "..", true},
      {"*.*", ".", true},
      {"*.MOD", "..", false},
  };
  for (const MatchCase& c : cases) {
    dn::Field p;
    ASSERT_TRUE(dn::patternField(c.pattern, p)) << c.pattern;
    EXPECT_EQ(dn::matches(p, dn::field(dn::truncateComponent(c.name))), c.match) << c.pattern << " " << c.name;
  }
  dn::Field p;
  EXPECT_FALSE(dn::patternField("A.B.C", p));
}

}  // namespace
