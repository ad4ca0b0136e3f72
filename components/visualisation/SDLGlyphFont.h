// The built-in 7 by 8 bitmap font, rendered once per colour pair into a glyph surface and then
// copied glyph by glyph.
#pragma once

#include <cstdint>

#include "components/visualisation/SDLLibrary.h"

namespace visualisation {

constexpr int kGlyphCount = 95;  // characters 32 to 126
constexpr int kGlyphWidth = 7;
constexpr int kGlyphHeight = 8;
constexpr int kGlyphAdvance = 6;
extern const uint8_t kGlyphRows[kGlyphCount * kGlyphHeight];

class SDLGlyphFont {
 public:
  // Colours are pixel values in `format`, whose masks the glyph surface takes.
  SDLGlyphFont(const SDLLibrary& sdl, uint32_t foreground, uint32_t background, const SDL_PixelFormat* format);
  ~SDLGlyphFont();
  SDLGlyphFont(const SDLGlyphFont&) = delete;
  SDLGlyphFont& operator=(const SDLGlyphFont&) = delete;

  // Draws `text` with its top-left corner at (x, y + 1); returns the x after the last character.
  int drawText(SDL_Surface* target, const char* text, int x, int y) const;
  int advance() const { return kGlyphAdvance; }
  bool valid() const { return surface_ != nullptr; }

 private:
  const SDLLibrary& sdl_;
  SDL_Surface* surface_ = nullptr;
};

}  // namespace visualisation
