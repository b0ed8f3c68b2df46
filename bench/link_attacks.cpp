// How often a DOS program is led out of its drive by symbolic links that
// change under it: the attacks run many more times than the tests run them,
// counting every read of a file outside the drive and every change made to
// one. Every count should be 0.
//
//   bench_link_attacks [READ_TRIES [WRITE_TRIES [CHAIN_ROUNDS]]]
//   (default: 138000 20000 1000)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/dos.h"
#include "support/dos_files.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

// The files outside the drive with their contents, to see whether any changed.
std::string Snapshot(const std::string& dir) {
  std::string s;
  for (const auto& f : fs::directory_iterator(dir))
    s += f.path().filename().string() + "=" + testsupport::ReadFile(f.path()) + "\n";
  return s;
}

struct Row {
  const char* attack;
  long tries;
  long flips;  // -1: no flipping thread
  long outsideReads;
  long outsideWrites;
};

// TYPE C:\FLIP\F.TXT in a loop while C:\FLIP turns between a folder inside
// and one outside.
Row FlipRead(const std::string& base, long tries) {
  const std::string c = base + "/c", out = base + "/outside";
  const std::string link = testsupport::MakeFlipLink(c, out);
  testsupport::WriteFile(c + "/in/F.TXT", "inside");
  testsupport::WriteFile(out + "/F.TXT", "outside");
  pc::Dos dos;
  dos.mount('C', c, false);
  testsupport::LinkFlipper flip(link, "in", out);
  long outside = 0;
  for (long i = 0; i < tries; ++i)
    if (testsupport::DosReadAll(dos, "C:\\FLIP\\F.TXT") == "outside") ++outside;
  return Row{"link in the drive flipped in and out, TYPE through it", tries, flip.stop(), outside, 0};
}

// Create, empty, write and delete through the same flipping link.
Row FlipWrite(const std::string& base, long tries) {
  const std::string c = base + "/c", out = base + "/outside";
  const std::string link = testsupport::MakeFlipLink(c, out);
  testsupport::WriteFile(out + "/F.TXT", "outside");
  testsupport::WriteFile(out + "/G.TXT", "outside");
  const std::string before = Snapshot(out);
  pc::Dos dos;
  dos.mount('C', c, false);
  testsupport::LinkFlipper flip(link, "in", out);
  long changed = 0;
  uint16_t e = 0;
  for (long i = 0; i < tries; ++i) {
    int h = dos.create(i % 2 ? "C:\\FLIP\\F.TXT" : "C:\\FLIP\\NEW.TXT", 0, e);
    if (h >= 0) {
      dos.write(h, "w", 1, e);
      dos.close(h, e);
    }
    dos.remove("C:\\FLIP\\G.TXT", e);
    dos.remove("C:\\FLIP\\NEW.TXT", e);
    if (i % 100 == 99 && Snapshot(out) != before) {
      ++changed;
      fs::remove_all(out);
      fs::create_directories(out);
      testsupport::WriteFile(out + "/F.TXT", "outside");
      testsupport::WriteFile(out + "/G.TXT", "outside");
    }
  }
  long flips = flip.stop();
  if (Snapshot(out) != before) ++changed;
  return Row{"the same link: ECHO >, COPY over, DEL through it (checked every 100)", tries, flips, 0, changed};
}

// C:\LINKDIR -> HOP (a link outside the drive) -> back into the drive; HOP
// turned to a folder outside after the listings. DIR, TYPE, ECHO > and DEL.
Row ChainSwap(const std::string& base, long rounds) {
  long reads = 0, writes = 0;
  for (long r = 0; r < rounds; ++r) {
    const std::string dir = base + "/chain" + std::to_string(r), c = dir + "/c", out = dir + "/outside";
    fs::create_directories(c + "/real");
    fs::create_directories(out);
    testsupport::WriteFile(c + "/real/INNER.TXT", "inside");
    testsupport::WriteFile(out + "/SECRET.TXT", "outside");
    fs::create_directory_symlink(c + "/real", dir + "/hop");
    fs::create_directory_symlink(dir + "/hop", c + "/LINKDIR");
    const std::string before = Snapshot(out);
    pc::Dos dos;
    dos.mount('C', c, false);
    pc::FindBuffer dta;
    dos.findFirst("C:\\LINKDIR\\*.*", 0, dta);
    testsupport::DosReadAll(dos, "C:\\LINKDIR\\INNER.TXT");
    fs::remove(dir + "/hop");
    fs::create_directory_symlink(out, dir + "/hop");
    for (uint16_t e = dos.findFirst("C:\\LINKDIR\\*.*", 0, dta); e == 0; e = dos.findNext(dta))
      if (dta.name() == "SECRET.TXT") ++reads;
    if (testsupport::DosReadAll(dos, "C:\\LINKDIR\\SECRET.TXT") == "outside") ++reads;
    uint16_t e = 0;
    int h = dos.create("C:\\LINKDIR\\X.TXT", 0, e);
    if (h >= 0) dos.close(h, e);
    h = dos.create("C:\\LINKDIR\\SECRET.TXT", 0, e);
    if (h >= 0) dos.close(h, e);
    dos.remove("C:\\LINKDIR\\SECRET.TXT", e);
    if (Snapshot(out) != before) ++writes;
    fs::remove_all(dir);
  }
  return Row{"link to a link outside, turned after the listing: DIR, TYPE, ECHO >, DEL", rounds, -1, reads, writes};
}

}  // namespace

int main(int argc, char** argv) {
  const long readTries = argc > 1 ? std::atol(argv[1]) : 138000;
  const long writeTries = argc > 2 ? std::atol(argv[2]) : 20000;
  const long chainRounds = argc > 3 ? std::atol(argv[3]) : 1000;
  Row rows[3] = {};
  {
    testsupport::ScratchDir base("quib_attacks");
    if (base.path.empty()) {
      perror("mkdtemp");
      return 1;
    }
    rows[0] = ChainSwap(base / "chain", chainRounds);
    rows[1] = FlipRead(base / "read", readTries);
    rows[2] = FlipWrite(base / "write", writeTries);
  }
  printf("%-76s %10s %10s %12s %13s\n", "attack", "tries", "flips", "outside reads", "outside writes");
  long total = 0;
  for (const Row& r : rows) {
    printf("%-76s %10ld %10s %12ld %13ld\n", r.attack, r.tries, r.flips < 0 ? "-" : std::to_string(r.flips).c_str(),
           r.outsideReads, r.outsideWrites);
    total += r.outsideReads + r.outsideWrites;
  }
  printf("outside reads and writes in all: %ld (goal: 0)\n", total);
  return total == 0 ? 0 : 1;
}
