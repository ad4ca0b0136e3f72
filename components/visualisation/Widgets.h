// The widget set the panels are built from. Each widget draws into one render region (which it does
// not own) only when asked or when a setter changes what it shows, then presents its rectangle.
#pragma once

#include <cstdint>

#include "components/visualisation/Visualisation.h"

namespace visualisation {

struct RGB {
  uint8_t red, green, blue;
};

class Cui {
 public:
  explicit Cui(VisRenderRegion* region);
  virtual ~Cui() = default;
  virtual void redraw() {}

  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t foreground;
  uint32_t background;
  VisRenderRegion* region;
  bool drawn = false;

 protected:
  uint32_t map(RGB colour) const { return region->mapRGB(colour.red, colour.green, colour.blue); }
  void finishRedraw();
};

class Cbutton : public Cui {
 public:
  Cbutton(VisRenderRegion* region, int x, int y, int width, int height, bool state, unsigned colourScheme);
  bool setState(bool state);
  void redraw() override;
  bool state;
};

class Cdipswitch : public Cui {
 public:
  Cdipswitch(VisRenderRegion* region, int x, int y, unsigned count, unsigned state, unsigned size);
  unsigned getState() const { return state; }
  bool setState(unsigned state);
  bool isHit(int px, int py);
  void redraw() override;
  unsigned count;
  unsigned state;
  unsigned size;
};

class Cled : public Cui {
 public:
  Cled(VisRenderRegion* region, int x, int y, unsigned count, unsigned state, unsigned size);
  bool setState(unsigned state);
  void redraw() override;
  unsigned count;
  unsigned state;
  unsigned size;
};

class Clabel : public Cui {
 public:
  Clabel(VisRenderRegion* region, int length, int x, int y);
  Clabel(VisRenderRegion* region, const char* text, int x, int y);
  ~Clabel() override;
  Clabel(const Clabel&) = delete;
  Clabel& operator=(const Clabel&) = delete;
  void setLabel(const char* text);
  void setLabelChar(unsigned position, char c);
  void setLeftJustify() { rightJustify = false; }
  void setRightJustify() { rightJustify = true; }
  unsigned getLength() const { return length; }
  void redraw() override;

  bool rightJustify = false;
  char* text;
  unsigned length;
};

class Cicount : public Clabel {
 public:
  Cicount(VisRenderRegion* region, int x, int y, int digits);
  bool setCount(uint64_t count);
  uint64_t count = 0;
  int digits;
};

class Cseparateline : public Cui {
 public:
  Cseparateline(VisRenderRegion* region, int x, int y, int width, int height);
  void redraw() override;
};

}  // namespace visualisation
