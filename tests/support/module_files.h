// Modules of today's trackers for fixtures, beside the ProTracker ones of
// mod_file.h: small FastTracker 2 (XM), Scream Tracker 3 (S3M) and Impulse
// Tracker (IT) files, built field by field. Each holds the title, the named
// instruments (XM) or samples (S3M, IT), each a looped square tone, and one
// pattern of 64 rows whose first row plays the first of them, in the order
// list `orders` times: about 8 s at speed 6 and 125 BPM for each order.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

std::string XmFile(const std::string& title, const std::vector<std::string>& instruments, int orders = 1);
std::string S3mFile(const std::string& title, const std::vector<std::string>& samples, int orders = 1);
std::string ItFile(const std::string& title, const std::vector<std::string>& samples, int orders = 1);

}  // namespace testsupport
