/*
 * Converts packed pixels to PNG files and back with libpng's simplified interface. Both directions
 * go through a buffer of three bytes a pixel in R, G, B order, which has to match PNG_FORMAT_RGB.
 * Failure is reported by returning false, after libpng's state has been released.
 */
#include "host/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/host_path.h"

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height) {
  // The signs are tested first, since a negative size would wrap when cast; the product is taken
  // in size_t so that it cannot overflow int.
  if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height)) return false;
  std::vector<uint8_t> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    bytes[i * 3 + 0] = uint8_t(rgb[i] >> 16);
    bytes[i * 3 + 1] = uint8_t(rgb[i] >> 8);
    bytes[i * 3 + 2] = uint8_t(rgb[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  std::FILE* f = common::OpenHostStream(path, "wb");
  if (!f) return false;
  bool ok = png_image_write_to_stdio(&image, f, 0, bytes.data(), width * 3, nullptr);
  // fclose stands first so that it runs even after a failed write; it also flushes, so a full disk
  // may show only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    png_image_free(&image);
    std::error_code ec;
    std::filesystem::remove(common::HostPath(path), ec);
  }
  return ok;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>& rgb, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(common::OpenHostStream(path, "rb"), std::fclose);
  if (!f || !png_image_begin_read_from_stdio(&image, f.get())) return false;
  // Screenshots are small; refuse anything absurd rather than allocate it.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  // The size macro depends on the format, which must therefore be set before it.
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // The caller's outputs are touched only once decoding has succeeded.
  width = int(image.width);
  height = int(image.height);
  rgb.resize(size_t(width) * height);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
  return true;
}
