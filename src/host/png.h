// PNG files of the screen (screenshots) and reading them back (tests).
// Pixels are 0x00RRGGBB, width x height, row by row from the top left.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes an 8-bit RGB PNG. False, with no file left behind, when the pixel
// count does not match the size or the file cannot be written.
bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height);
// Reads any PNG as 0x00RRGGBB (alpha composed on black). False when the
// file is missing or not a readable PNG.
bool ReadPng(const std::string& path, std::vector<uint32_t>& rgb, int& width, int& height);
