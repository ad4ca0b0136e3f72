#include "components/visualisation/Widgets.h"

#include <algorithm>
#include <cstring>

namespace visualisation {

namespace {

constexpr RGB kWhite{255, 255, 255};
constexpr RGB kBlack{0, 0, 0};
constexpr RGB kKnob{200, 200, 200};
constexpr RGB kLabelText{192, 192, 192};
constexpr int kCharWidth = 6;
constexpr int kLabelHeight = 14;

struct ButtonScheme {
  RGB lit, unlit;
};
// By colour scheme; any other scheme is the last row.
constexpr ButtonScheme kButtonSchemes[] = {
    {{255, 0, 0}, {63, 0, 0}},     {{255, 255, 0}, {63, 63, 0}}, {{255, 128, 64}, {63, 32, 16}},
    {{0, 255, 0}, {0, 63, 0}},     {{255, 255, 255}, {63, 63, 63}}};
// LED i takes colour i mod 4; an LED that is off shows a quarter of it.
constexpr RGB kLedColours[] = {{255, 0, 0}, {255, 255, 0}, {255, 128, 64}, {0, 255, 0}};

// Room for `digits` digits and the separators between their groups of three; a counter of no digits
// has no room at all.
unsigned counterLength(int digits) { return digits > 0 ? static_cast<unsigned>(digits + (digits - 1) / 3) : 0; }

}  // namespace

Cui::Cui(VisRenderRegion* r) : foreground(r->mapRGB(255, 255, 255)), background(r->mapRGB(0, 0, 0)), region(r) {}

void Cui::finishRedraw() {
  region->update(x, y, width, height);
  drawn = true;
}

Cbutton::Cbutton(VisRenderRegion* r, int px, int py, int w, int h, bool s, unsigned colourScheme)
    : Cui(r), state(s) {
  x = px, y = py, width = w, height = h;
  const ButtonScheme& scheme = kButtonSchemes[std::min<unsigned>(colourScheme, std::size(kButtonSchemes) - 1)];
  foreground = map(scheme.lit);
  background = map(scheme.unlit);
}

bool Cbutton::setState(bool s) {
  if (drawn && s == state) return false;
  state = s;
  redraw();
  return true;
}

void Cbutton::redraw() {
  region->fillRect(state ? foreground : background, x, y, width, height);
  finishRedraw();
}

Cdipswitch::Cdipswitch(VisRenderRegion* r, int px, int py, unsigned n, unsigned s, unsigned knob)
    : Cui(r), count(n), state(s), size(knob) {
  x = px, y = py;
  width = static_cast<int32_t>(count * (size + 1) + 1);
  height = static_cast<int32_t>(2 * size);
  foreground = map(kKnob);
  redraw();
}

bool Cdipswitch::setState(unsigned s) {
  if (drawn && s == state) return false;
  state = s;
  redraw();
  return true;
}

bool Cdipswitch::isHit(int px, int py) {
  if (px < x || py < y || px > x + width || py > y + height) return false;
  unsigned i = static_cast<unsigned>(px - x) / (size + 1);
  unsigned bit = 1u << (i % 32);
  unsigned next = static_cast<unsigned>(py - y) < size ? state | bit : state & ~bit;
  if (drawn && next == state) return true;
  state = next;
  redraw();
  return true;
}

void Cdipswitch::redraw() {
  region->fillRect(background, x, y, width, height);
  for (unsigned i = 0; i < count; ++i) {
    int knobX = x + static_cast<int>(i * (size + 1));
    int knobY = (state >> (i % 32)) & 1 ? y : y + static_cast<int>(size);
    region->fillRect(foreground, knobX, knobY, static_cast<int>(size), static_cast<int>(size));
  }
  finishRedraw();
}

Cled::Cled(VisRenderRegion* r, int px, int py, unsigned n, unsigned s, unsigned edge)
    : Cui(r), count(n), state(s), size(edge) {
  x = px, y = py;
  width = static_cast<int32_t>(count * (size + 1) + 1);
  height = static_cast<int32_t>(2 * size);
}

bool Cled::setState(unsigned s) {
  if (drawn && s == state) return false;
  state = s;
  redraw();
  return true;
}

void Cled::redraw() {
  region->fillRect(background, x, y, width, height);
  for (unsigned i = 0; i < count; ++i) {
    RGB colour = kLedColours[i % 4];
    if (!((state >> (i % 32)) & 1)) {
      colour = {static_cast<uint8_t>(colour.red >> 2), static_cast<uint8_t>(colour.green >> 2),
                static_cast<uint8_t>(colour.blue >> 2)};
    }
    region->fillRect(map(colour), x + static_cast<int>(i * (size + 1)), y, static_cast<int>(size),
                     static_cast<int>(size));
  }
  finishRedraw();
}

Clabel::Clabel(VisRenderRegion* r, int n, int px, int py)
    : Cui(r), text(new char[static_cast<size_t>(std::max(n, 0)) + 1]()), length(static_cast<unsigned>(std::max(n, 0))) {
  x = px, y = py;
  width = kCharWidth * static_cast<int32_t>(length);
  height = kLabelHeight;
  foreground = map(kLabelText);
  redraw();
}

Clabel::Clabel(VisRenderRegion* r, const char* initial, int px, int py)
    : Clabel(r, initial ? static_cast<int>(std::strlen(initial)) : 0, px, py) {
  if (initial) std::memcpy(text, initial, length);
  redraw();
}

Clabel::~Clabel() { delete[] text; }

void Clabel::setLabel(const char* newText) {
  std::strncpy(text, newText ? newText : "", length);
  text[length] = '\0';
  redraw();
}

void Clabel::setLabelChar(unsigned position, char c) {
  if (position < length) text[position] = c;
}

void Clabel::redraw() {
  region->fillRect(background, x, y, width, height);
  int start = rightJustify ? x + width - kCharWidth * static_cast<int>(std::strlen(text)) : x;
  region->drawText(foreground, background, text, start, y);
  finishRedraw();
}

Cicount::Cicount(VisRenderRegion* r, int px, int py, int n)
    : Clabel(r, static_cast<int>(counterLength(n)), px, py), digits(n) {
  drawn = false;  // the first setCount always draws
}

bool Cicount::setCount(uint64_t value) {
  if (drawn && value == count) return false;
  count = value;
  // Digits from the least significant one, then reversed; never more than the label holds.
  char reversed[32];
  unsigned produced = 0;
  int digitCount = 0;
  uint64_t rest = value;
  while (digitCount < digits && produced < length) {
    reversed[produced++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    ++digitCount;
    if (rest == 0 || digitCount == digits) break;
    if (digitCount % 3 == 0) {
      if (produced >= length) break;
      reversed[produced++] = ',';
    }
  }
  for (unsigned i = 0; i < produced; ++i) text[i] = reversed[produced - 1 - i];
  text[produced] = '\0';
  redraw();
  return true;
}

Cseparateline::Cseparateline(VisRenderRegion* r, int px, int py, int w, int h) : Cui(r) {
  x = px, y = py, width = w, height = h;
}

void Cseparateline::redraw() {
  region->fillRect(foreground, x, y, width, height);
  finishRedraw();
}

}  // namespace visualisation
