// Compares a rectangle of a 32-bit surface pixel-exactly with a binary PPM in tests/golden. On a
// mismatch the actual image goes to the working directory (the build folder) for a look; with
// TOVO_UPDATE_GOLDEN=1 the golden image is written instead.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#ifndef VIS_GOLDEN_DIR
#define VIS_GOLDEN_DIR "golden"
#endif

namespace visualisation::testing {

inline std::string toPPM(const SDL_Surface* surface, int x, int y, int width, int height) {
  std::ostringstream out;
  out << "P6\n" << width << " " << height << "\n255\n";
  const SDL_PixelFormat* f = surface->format;
  for (int row = y; row < y + height; ++row) {
    const auto* line = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                         row * surface->pitch);
    for (int column = x; column < x + width; ++column) {
      uint32_t p = line[column];
      out.put(static_cast<char>((p & f->Rmask) >> f->Rshift));
      out.put(static_cast<char>((p & f->Gmask) >> f->Gshift));
      out.put(static_cast<char>((p & f->Bmask) >> f->Bshift));
    }
  }
  return out.str();
}

inline ::testing::AssertionResult matchesGolden(const SDL_Surface* surface, const std::string& name, int x = 0,
                                                int y = 0, int width = -1, int height = -1) {
  if (width < 0) width = surface->w - x;
  if (height < 0) height = surface->h - y;
  std::string actual = toPPM(surface, x, y, width, height);
  std::string path = std::string(VIS_GOLDEN_DIR) + "/" + name + ".ppm";
  const char* update = std::getenv("TOVO_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream expected;
  expected << in.rdbuf();
  if (in && expected.str() == actual) return ::testing::AssertionSuccess();
  std::string written = name + ".actual.ppm";
  std::ofstream(written, std::ios::binary) << actual;
  return ::testing::AssertionFailure() << "image " << name << " differs from " << path << "; actual written to "
                                       << written;
}

}  // namespace visualisation::testing
