// Placeholder until the DOS services are written; delete this file when they are.
#include "pc/dos.h"

namespace pc {
// Answers the DOS calls with fixed results and keeps no state: no drive is mounted, paths and
// searches fail with the usual DOS error codes, and only writes to handles 1 and 2 succeed.
struct Dos::Impl {};
uint32_t FindBuffer::size() const { return 0; }
std::string FindBuffer::name() const { return {}; }
Dos::Dos() : impl_(std::make_unique<Impl>()) {}
// Defined after the body of Impl, because a unique_ptr can only delete a complete type.
Dos::~Dos() = default;
void Dos::mount(char, const std::string&, bool) {}
bool Dos::mounted(char) const { return false; }
std::optional<std::string> Dos::hostPath(const std::string&) { return std::nullopt; }
std::string Dos::canonical(const std::string& p) const { return p; }
bool Dos::setDrive(char) { return false; }
std::string Dos::currentDir() const { return "C:\\"; }
// 3 is DOS's "path not found"; 2 below is "file not found" and 6 "invalid handle".
uint16_t Dos::changeDir(const std::string&) { return 3; }
int Dos::create(const std::string&, uint8_t, uint16_t& e) { e = 3; return -1; }
int Dos::open(const std::string&, OpenMode, uint16_t& e) { e = 2; return -1; }
long Dos::read(int, void*, size_t, uint16_t& e) { e = 6; return -1; }
long Dos::write(int h, const void* b, size_t n, uint16_t& e) {
  // stdoutToNul silences handle 1 but not handle 2. Without a consoleWrite the bytes are dropped,
  // yet n is still returned.
  if ((h == 1 && !stdoutToNul) || h == 2) { if (consoleWrite) consoleWrite(static_cast<const uint8_t*>(b), n); return static_cast<long>(n); }
  // Reached only with stdoutToNul set: the full count makes the discarded write look complete.
  if (h == 1) return static_cast<long>(n);
  e = 6; return -1; }
long long Dos::seek(int, long long, int, uint16_t& e) { e = 6; return -1; }
bool Dos::close(int, uint16_t& e) { e = 6; return false; }
bool Dos::remove(const std::string&, uint16_t& e) { e = 2; return false; }
bool Dos::rename(const std::string&, const std::string&, uint16_t& e) { e = 2; return false; }
int Dos::attributes(const std::string&, uint16_t& e) { e = 2; return -1; }
// 18 is DOS's "no more files", so a search ends at once with its buffer untouched.
uint16_t Dos::findFirst(const std::string&, uint8_t, FindBuffer&) { return 18; }
uint16_t Dos::findNext(FindBuffer&) { return 18; }
void Dos::closeAll() {}
}  // namespace pc
