// Placeholder until the WAV writer is written; delete this file when it is.
#include "host/wav.h"

namespace host {
WavWriter::~WavWriter() = default;
bool WavWriter::open(const std::string&) { return false; }
void WavWriter::write(const int16_t*, size_t) {}
bool WavWriter::close() { return false; }
bool ReadWav(const std::string&, std::vector<int16_t>&, int&, int&) { return false; }
}  // namespace host
