// The SDL2 window: drawing goes into an owned surface, and the union of what was marked dirty is
// shown through a streaming texture once per poll.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "components/visualisation/SDLGlyphFont.h"
#include "components/visualisation/SDLLibrary.h"
#include "components/visualisation/Visualisation.h"

namespace visualisation {

class SDLVisualisation;
class SDLRenderRegion;
class SDLPushButtonRegion;

struct VisBitmapSurface {
  SDLVisualisation* owner;
  uint32_t count;
  SDL_Surface* surface;
};

// Scancode to key code, rebuilt by every SDLVisualisation.
constexpr int kKeymapSize = 512;
extern uint32_t gSDLKeymap[kKeymapSize];

class SDLVisualisation : public Visualisation {
 public:
  explicit SDLVisualisation(const std::string& title, const char* libraryName = kSDLLibraryName);
  ~SDLVisualisation() override;

  void createWindow(int width, int height, int bitsPerPixel) override;
  VisBitmap* createBitmap(int width, int height, const uint32_t* pixels) override;
  VisBitmap* loadBitmap(const char* fileName) override;
  VisBitmap* loadKeyedBitmap(const char* fileName, int red, int green, int blue) override;
  VisBitmap* subBitmap(const VisBitmap* bitmap, int x, int y, int width, int height) override;
  void releaseBitmap(VisBitmap* bitmap) override;
  void setBackground(const VisBitmap* bitmap, int x, int y) override;
  VisRenderRegion* createRenderRegion() override;
  VisPushButtonRegion* createPushButtonRegion() override;
  bool pollEvent(VisEvent* event) override;
  bool grabMouse(VisRegion* region) override;
  void releaseMouse() override;
  bool quitRequested() override { return quitRequested_; }
  bool isAvailable() override { return available_; }
  void closeWindow() override;

  // For the regions, the bitmaps and tests.
  const SDLLibrary& sdl() const { return *sdl_; }
  SDL_Surface* surface() const { return surface_; }
  uint32_t windowId() const;
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& title() const { return title_; }
  void applyLayout();
  void markDirty(int x, int y, int width, int height);
  void blitToWindow(const VisBitmap* bitmap, int x, int y);
  void restoreBackground(int x, int y, int width, int height);
  int drawText(uint32_t foreground, uint32_t background, const char* text, int x, int y);
  int textAdvance() const;
  VisRasterLayout* lockRaster();
  void unlockRaster();
  void releaseSurface(VisBitmapSurface* shared);
  void forgetRegion(SDLRenderRegion* region);
  void forgetRegion(SDLPushButtonRegion* region);

 private:
  bool openWindow(const std::string& title, int width, int height, bool shown);
  void destroyWindow();
  void present();
  void routeMouseEvent(const SDL_Event& sdlEvent, VisEvent* event);
  VisBitmap* bitmapOf(SDL_Surface* surface);

  std::unique_ptr<SDLLibrary> sdl_;
  std::vector<SDLRenderRegion*> renderRegions_;
  std::vector<SDLPushButtonRegion*> pushButtons_;
  std::unique_ptr<VisBitmap> background_;
  int backgroundX_ = 0;
  int backgroundY_ = 0;
  VisRegion* grabbed_ = nullptr;
  bool grabbedIsPushButton_ = false;
  VisRegion* captured_ = nullptr;
  SDLPushButtonRegion* highlighted_ = nullptr;
  bool targetIsPushButton_ = false;
  bool available_ = false;
  bool quitRequested_ = false;
  bool dirty_ = true;
  bool layoutPending_ = true;
  // Regions holding the raster lock; the surface is unlocked when the last one lets go.
  int rasterHolders_ = 0;
  int width_ = 640;
  int height_ = 20;
  int bitsPerPixel_ = 32;
  int dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 640, dirtyBottom_ = 20;
  std::unique_ptr<std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<SDLGlyphFont>>> glyphCache_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  VisRasterLayout layout_{};
  std::string title_;
  std::set<VisBitmapSurface*> surfaces_;

  friend class SDLRenderRegion;
  friend class SDLPushButtonRegion;
};

class SDLRenderRegion : public VisRenderRegion {
 public:
  explicit SDLRenderRegion(SDLVisualisation* visualisation) : visualisation_(visualisation) {}
  ~SDLRenderRegion() override;
  void setVisible(bool visible) override;
  void setLocation(int x, int y, int width, int height) override;
  VisRasterLayout* lock() override;
  void unlock() override;
  void update(int x, int y, int width, int height) override;
  int drawText(uint32_t foreground, uint32_t background, const char* text, int x, int y) override;
  int textWidth(const char* text) override;
  void drawBitmap(const VisBitmap* bitmap, int x, int y) override;
  uint32_t mapRGB(uint8_t red, uint8_t green, uint8_t blue) override;
  void fillRect(uint32_t colour, int x, int y, int width, int height) override;

  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  void invalidate() { invalid_ = true; }
  void detach() { visualisation_ = nullptr; }

  int32_t x = 0, y = 0, width = 0, height = 0;

 private:
  SDLVisualisation* visualisation_;
  bool visible_ = false;
  bool invalid_ = true;  // nothing was drawn yet
  bool locked_ = false;
  VisRasterLayout layout_{};
};

class SDLPushButtonRegion : public VisPushButtonRegion {
 public:
  explicit SDLPushButtonRegion(SDLVisualisation* visualisation) : visualisation_(visualisation) {}
  ~SDLPushButtonRegion() override;
  void setVisible(bool visible) override;
  void setLocation(int x, int y, int width, int height) override;
  void setUpBitmap(const VisBitmap* bitmap) override { setBitmap(0, bitmap); }
  void setDownBitmap(const VisBitmap* bitmap) override { setBitmap(2, bitmap); }
  void setHoverBitmap(const VisBitmap* bitmap) override { setBitmap(1, bitmap); }
  void setKey(uint32_t keysym) override { key_ = keysym; }

  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  void setState(int state);
  int state() const { return state_; }
  uint32_t key() const { return key_; }
  void detach() { visualisation_ = nullptr; }

  int32_t x = 0, y = 0, width = 0, height = 0;

 private:
  void setBitmap(int state, const VisBitmap* bitmap);
  void redraw();

  bool visible_ = false;
  SDLVisualisation* visualisation_;
  uint32_t key_ = 0;
  std::unique_ptr<VisBitmap> bitmaps_[3];
  int state_ = 0;
};

}  // namespace visualisation
