// The window interface that the visualisation components draw through and take input from.
#pragma once

#include <cstdint>
#include <string>

// The event, pixel-layout and region base types are shared with the platform's port protocols,
// which name them at global scope.
class VisRegion;

struct VisEvent {
  uint32_t eventType;
  uint32_t keysym;
  int32_t rel_x;
  int32_t rel_y;
  int32_t abs_x;
  int32_t abs_y;
  uint32_t button;
  VisRegion* region;
};

struct VisRasterLayout {
  void* pixels;
  uint32_t pitch;
  uint32_t width;
  uint32_t height;
  uint32_t redBits;
  uint32_t greenBits;
  uint32_t blueBits;
  uint32_t redShift;
  uint32_t greenShift;
  uint32_t blueShift;
  uint32_t bytesPerPixel;
  uint8_t needsRedraw;
  uint8_t displayDisabled;
};

class VisRegion {
 public:
  virtual ~VisRegion() = default;
  virtual void setVisible(bool visible) = 0;
  virtual void setLocation(int x, int y, int width, int height) = 0;
};

namespace visualisation {

enum VisEventType : uint32_t {
  VIS_EVENT_NONE = 0,
  VIS_EVENT_KEYDOWN = 1,
  VIS_EVENT_KEYUP = 2,
  VIS_EVENT_MOUSEBUTTONDOWN = 3,
  VIS_EVENT_MOUSEBUTTONUP = 4,
  VIS_EVENT_MOUSEMOTION = 5,
  VIS_EVENT_QUIT = 6,
};

// Key codes passed on to the platform's keyboard: 1..106, 0 for an unmapped key.
using ATKeyCode = uint32_t;

using ::VisEvent;
using ::VisRasterLayout;
using ::VisRegion;

struct VisBitmapSurface;

// A rectangle viewing a surface that its views share by reference count.
struct VisBitmap {
  VisBitmap() = default;
  explicit VisBitmap(VisBitmapSurface* shared);
  VisBitmap(const VisBitmap& other);
  VisBitmap& operator=(const VisBitmap&) = delete;
  ~VisBitmap();

  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  VisBitmapSurface* shared = nullptr;
};

class VisRenderRegion : public VisRegion {
 public:
  virtual VisRasterLayout* lock() = 0;
  virtual void unlock() = 0;
  virtual void update(int x, int y, int width, int height) = 0;
  virtual int drawText(uint32_t foreground, uint32_t background, const char* text, int x, int y) = 0;
  virtual int textWidth(const char* text) = 0;
  virtual void drawBitmap(const VisBitmap* bitmap, int x, int y) = 0;
  virtual uint32_t mapRGB(uint8_t red, uint8_t green, uint8_t blue) = 0;
  virtual void fillRect(uint32_t colour, int x, int y, int width, int height) = 0;
};

class VisPushButtonRegion : public VisRegion {
 public:
  virtual void setUpBitmap(const VisBitmap* bitmap) = 0;
  virtual void setDownBitmap(const VisBitmap* bitmap) = 0;
  virtual void setHoverBitmap(const VisBitmap* bitmap) = 0;
  virtual void setKey(uint32_t keysym) = 0;
};

class Visualisation {
 public:
  virtual ~Visualisation() = default;
  virtual void createWindow(int width, int height, int bitsPerPixel) = 0;
  virtual VisBitmap* createBitmap(int width, int height, const uint32_t* pixels) = 0;
  virtual VisBitmap* loadBitmap(const char* fileName) = 0;
  virtual VisBitmap* loadKeyedBitmap(const char* fileName, int red, int green, int blue) = 0;
  virtual VisBitmap* subBitmap(const VisBitmap* bitmap, int x, int y, int width, int height) = 0;
  virtual void releaseBitmap(VisBitmap* bitmap) = 0;
  virtual void setBackground(const VisBitmap* bitmap, int x, int y) = 0;
  virtual VisRenderRegion* createRenderRegion() = 0;
  virtual VisPushButtonRegion* createPushButtonRegion() = 0;
  virtual bool pollEvent(VisEvent* event) = 0;
  virtual bool grabMouse(VisRegion* region) = 0;
  virtual void releaseMouse() = 0;
  virtual bool quitRequested() = 0;
  virtual bool isAvailable() = 0;
  virtual void closeWindow() = 0;
};

// The title with its first "%cpu%" replaced by `cpuText` (titles shorter than five characters are
// kept as they are). The caller owns the result and checks isAvailable.
Visualisation* createVisualisation(const char* cpuText, const char* title);
std::string substituteCpuTitle(const std::string& cpuText, const std::string& title);

}  // namespace visualisation
