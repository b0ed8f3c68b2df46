// PNG files of the screen (screenshots) and reading them back (tests).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// rgb: width x height pixels, 0x00RRGGBB, row by row.
bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height);
bool ReadPng(const std::string& path, std::vector<uint32_t>& rgb, int& width, int& height);
