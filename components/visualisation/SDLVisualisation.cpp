#include "components/visualisation/SDLVisualisation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace visualisation {

uint32_t gSDLKeymap[kKeymapSize];

namespace {

// Scancode of each key code 1..106, in key-code order.
constexpr uint16_t kScancodeOfKey[106] = {
    41,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  154, 71,  72,  104, 105, 106, 53,
    30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  45,  46,  42,  43,  20,  26,  8,   21,  23,  28,
    24,  12,  18,  19,  47,  48,  49,  224, 4,   22,  7,   9,   10,  11,  13,  14,  15,  51,  52,  40,
    225, 29,  27,  6,   25,  5,   17,  16,  54,  55,  56,  229, 57,  226, 44,  230, 228, 73,  74,  75,
    76,  77,  78,  82,  80,  81,  79,  83,  84,  85,  50,  95,  96,  97,  86,  92,  93,  94,  87,  89,
    90,  91,  88,  98,  99,  118};

void buildKeymap() {
  std::fill(std::begin(gSDLKeymap), std::end(gSDLKeymap), 0u);
  for (uint32_t key = 1; key <= 106; ++key) gSDLKeymap[kScancodeOfKey[key - 1]] = key;
}

// The drawing surface and the texture share one 32-bit layout; the renderer converts to the screen.
constexpr uint32_t kRedMask = 0x00FF0000, kGreenMask = 0x0000FF00, kBlueMask = 0x000000FF;
constexpr uint32_t kTextureFormat = SDL_PIXELFORMAT_RGB888;

int clampTo(int v, int limit) { return v < 0 ? 0 : std::min(v, limit); }

}  // namespace

std::string substituteCpuTitle(const std::string& cpuText, const std::string& title) {
  std::string result = title;
  if (result.size() >= 5) {
    size_t at = result.find("%cpu%");
    if (at != std::string::npos) result.replace(at, 5, cpuText);
  }
  return result;
}

Visualisation* createVisualisation(const char* cpuText, const char* title) {
  return new SDLVisualisation(substituteCpuTitle(cpuText ? cpuText : "", title ? title : ""));
}

// Bitmaps ----------------------------------------------------------------------------------------

VisBitmap::VisBitmap(VisBitmapSurface* surface) : shared(surface) {
  if (shared && shared->surface) {
    width = shared->surface->w;
    height = shared->surface->h;
  }
}

VisBitmap::VisBitmap(const VisBitmap& other)
    : x(other.x), y(other.y), width(other.width), height(other.height), shared(other.shared) {
  if (shared) ++shared->count;
}

VisBitmap::~VisBitmap() {
  if (shared && --shared->count == 0) {
    if (shared->owner) shared->owner->releaseSurface(shared);
    delete shared;
  }
}

void SDLVisualisation::releaseSurface(VisBitmapSurface* shared) {
  if (shared->surface && available_ && sdl_->FreeSurface) sdl_->FreeSurface(shared->surface);
  shared->surface = nullptr;
  surfaces_.erase(shared);
}

VisBitmap* SDLVisualisation::bitmapOf(SDL_Surface* surface) {
  auto* shared = new VisBitmapSurface{this, 1, surface};
  surfaces_.insert(shared);
  return new VisBitmap(shared);
}

VisBitmap* SDLVisualisation::createBitmap(int width, int height, const uint32_t* pixels) {
  if (!surface_ || !available_ || width <= 0 || height <= 0) return nullptr;
  SDL_Surface* surface = sdl_->CreateRGBSurface(0, width, height, 32, surface_->format->Rmask,
                                                surface_->format->Gmask, surface_->format->Bmask,
                                                surface_->format->Amask);
  if (!surface) return nullptr;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      SDL_Rect pixel{x, y, 1, 1};
      sdl_->FillRect(surface, &pixel, pixels ? pixels[y * width + x] : 0);
    }
  }
  return bitmapOf(surface);
}

VisBitmap* SDLVisualisation::loadBitmap(const char* fileName) {
  if (!available_) return new VisBitmap();
  if (!fileName) return nullptr;
  auto load = [&](const std::string& path) -> SDL_Surface* {
    SDL_RWops* stream = sdl_->RWFromFile(path.c_str(), "rb");
    return stream ? sdl_->LoadBMP_RW(stream, 1) : nullptr;
  };
  SDL_Surface* surface = nullptr;
  if (fileName[0] != '/' && !sdl_->libraryDirectory().empty()) {
    std::string directory = sdl_->libraryDirectory();
    if (directory.back() != '/') directory += '/';
    surface = load(directory + fileName);
  }
  if (!surface) surface = load(fileName);
  return surface ? bitmapOf(surface) : nullptr;
}

VisBitmap* SDLVisualisation::loadKeyedBitmap(const char* fileName, int red, int green, int blue) {
  VisBitmap* bitmap = loadBitmap(fileName);
  if (!bitmap) return nullptr;
  if (!bitmap->shared) {
    releaseBitmap(bitmap);
    return nullptr;
  }
  if (available_) {
    SDL_Surface* surface = bitmap->shared->surface;
    uint32_t key = sdl_->MapRGB(surface->format, static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                                static_cast<uint8_t>(blue & 0xFF));
    sdl_->SetColorKey(surface, SDL_TRUE, key);
  }
  return bitmap;
}

VisBitmap* SDLVisualisation::subBitmap(const VisBitmap* bitmap, int x, int y, int width, int height) {
  if (!bitmap) return nullptr;
  auto* view = new VisBitmap(*bitmap);
  view->x = bitmap->x + x;
  view->y = bitmap->y + y;
  view->width = width;
  view->height = height;
  return view;
}

void SDLVisualisation::releaseBitmap(VisBitmap* bitmap) { delete bitmap; }

void SDLVisualisation::setBackground(const VisBitmap* bitmap, int x, int y) {
  background_.reset(bitmap ? new VisBitmap(*bitmap) : nullptr);
  backgroundX_ = x;
  backgroundY_ = y;
  if (layoutPending_) {
    applyLayout();
  } else {
    restoreBackground(0, 0, width_, height_);
  }
}

void SDLVisualisation::blitToWindow(const VisBitmap* bitmap, int x, int y) {
  if (!available_ || !surface_ || !bitmap || !bitmap->shared || !bitmap->shared->surface) return;
  SDL_Rect source{bitmap->x, bitmap->y, bitmap->width, bitmap->height};
  SDL_Rect destination{x, y, 0, 0};
  sdl_->UpperBlit(bitmap->shared->surface, &source, surface_, &destination);
}

void SDLVisualisation::restoreBackground(int x, int y, int width, int height) {
  if (background_) {
    VisBitmap view(*background_);
    view.x += x - backgroundX_;
    view.y += y - backgroundY_;
    view.width = width;
    view.height = height;
    blitToWindow(&view, x, y);
  }
  markDirty(x, y, width, height);
}

// Construction and the window ------------------------------------------------------------------

SDLVisualisation::SDLVisualisation(const std::string& title, const char* libraryName)
    : sdl_(std::make_unique<SDLLibrary>(libraryName)), title_(title) {
  buildKeymap();
  // SDL would otherwise install its own SIGINT and SIGTERM handlers over the host's.
  if (sdl_->SetHint) {
    sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The end-of-poll marker would make SDL_PollEvent answer "nothing" for the event just peeked.
    sdl_->SetHint("SDL_POLL_SENTINEL", "0");
  }
  sdl_->reportMissingFunctions();
  if (sdl_->Init && sdl_->Init(SDL_INIT_VIDEO) == 0) {
    available_ = openWindow(title_, 1, 1, false);
    destroyWindow();
  }
  if (available_) glyphCache_ = std::make_unique<decltype(glyphCache_)::element_type>();
}

SDLVisualisation::~SDLVisualisation() {
  if (grabbed_) releaseMouse();
  background_.reset();
  for (auto* region : renderRegions_) region->detach();
  for (auto* button : pushButtons_) button->detach();
  glyphCache_.reset();
  // Bitmaps the caller still holds keep their views, but their surfaces go with SDL.
  for (VisBitmapSurface* shared : std::set<VisBitmapSurface*>(surfaces_)) {
    releaseSurface(shared);
    shared->owner = nullptr;
  }
  if (available_) destroyWindow();
  // Also after a failed start: SDL keeps the hints set before it and its error text until then.
  if (sdl_->Quit) sdl_->Quit();
}

bool SDLVisualisation::openWindow(const std::string& title, int width, int height, bool shown) {
  const SDLLibrary& sdl = *sdl_;
  auto fail = [&](const char* format) {
    std::fprintf(stderr, format, sdl.GetError ? sdl.GetError() : "");
    std::fflush(stderr);
    return false;
  };
  if (!sdl.CreateWindow || !sdl.CreateRenderer || !sdl.CreateTexture || !sdl.CreateRGBSurface) {
    return fail("Window could not be created! SDL Error: %s\n");
  }
  window_ = sdl.CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                             shown ? SDL_WINDOW_SHOWN | SDL_WINDOW_INPUT_FOCUS : SDL_WINDOW_HIDDEN);
  if (!window_) return fail("Window could not be created! SDL Error: %s\n");
  renderer_ = sdl.CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) return fail("Renderer could not be created! SDL Error: %s\n");
  texture_ = sdl.CreateTexture(renderer_, kTextureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) return fail("Texture could not be created! SDL Error: %s\n");
  surface_ = sdl.CreateRGBSurface(0, width, height, 32, kRedMask, kGreenMask, kBlueMask, 0);
  if (!surface_) return fail("Window surface could not be returned! SDL Error: %s\n");
  sdl.FillRect(surface_, nullptr, 0);
  return true;
}

void SDLVisualisation::destroyWindow() {
  if (texture_ && sdl_->DestroyTexture) sdl_->DestroyTexture(texture_);
  if (renderer_ && sdl_->DestroyRenderer) sdl_->DestroyRenderer(renderer_);
  if (window_ && sdl_->DestroyWindow) sdl_->DestroyWindow(window_);
  if (surface_ && sdl_->FreeSurface) {
    if (rasterHolders_ > 0 && sdl_->UnlockSurface) sdl_->UnlockSurface(surface_);
    sdl_->FreeSurface(surface_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  surface_ = nullptr;
  rasterHolders_ = 0;
}

void SDLVisualisation::createWindow(int width, int height, int bitsPerPixel) {
  if (!available_) return;
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  layoutPending_ = true;
  destroyWindow();
  if (openWindow(title_, width, height, true)) applyLayout();
}

void SDLVisualisation::closeWindow() {
  if (!available_) return;
  destroyWindow();
  sdl_->Quit();
  if (sdl_->Init(SDL_INIT_VIDEO) != 0) {
    available_ = openWindow("", 1, 1, false);
    if (available_) destroyWindow();
  }
}

uint32_t SDLVisualisation::windowId() const {
  return window_ && sdl_->GetWindowID ? sdl_->GetWindowID(window_) : 0;
}

void SDLVisualisation::applyLayout() {
  if (!layoutPending_ || !available_) return;
  layout_.width = static_cast<uint32_t>(width_);
  layout_.height = static_cast<uint32_t>(height_);
  dirty_ = false;
  if (background_) restoreBackground(backgroundX_, backgroundY_, background_->width, background_->height);
  for (auto* region : renderRegions_) region->invalidate();
  layoutPending_ = false;
}

void SDLVisualisation::markDirty(int x, int y, int width, int height) {
  if (width == 0 || height == 0 || !available_) return;
  int left = clampTo(x, width_), right = clampTo(x + width, width_);
  int top = clampTo(y, height_), bottom = clampTo(y + height, height_);
  if (!dirty_) {
    dirtyLeft_ = left, dirtyTop_ = top, dirtyRight_ = right, dirtyBottom_ = bottom;
  } else {
    dirtyLeft_ = std::min(dirtyLeft_, left), dirtyTop_ = std::min(dirtyTop_, top);
    dirtyRight_ = std::max(dirtyRight_, right), dirtyBottom_ = std::max(dirtyBottom_, bottom);
  }
  dirty_ = true;
}

void SDLVisualisation::present() {
  if (!dirty_ || !texture_ || !surface_) return;
  sdl_->UpdateTexture(texture_, nullptr, surface_->pixels, surface_->pitch);
  SDL_Rect rect{dirtyLeft_, dirtyTop_, dirtyRight_ - dirtyLeft_, dirtyBottom_ - dirtyTop_};
  sdl_->RenderCopy(renderer_, texture_, &rect, &rect);
  sdl_->RenderPresent(renderer_);
  dirty_ = false;
}

// Events -----------------------------------------------------------------------------------------

bool SDLVisualisation::pollEvent(VisEvent* event) {
  std::memset(event, 0, sizeof *event);
  if (!available_) return false;
  applyLayout();
  present();
  sdl_->PumpEvents();
  SDL_Event peeked;
  int queued = sdl_->PeepEvents(&peeked, 1, SDL_PEEKEVENT, 0, 0xFFFF);
  if (queued == 0) return false;
  if (queued < 0) {
    std::fprintf(stderr, "Error reading the event queue: %s\n", sdl_->GetError());
    return false;
  }
  uint32_t flags = window_ ? sdl_->GetWindowFlags(window_) : 0;
  switch (peeked.type) {
    case SDL_WINDOWEVENT:
      if (peeked.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (peeked.window.windowID != windowId()) return false;
      } else if (peeked.window.event == SDL_WINDOWEVENT_EXPOSED) {
        dirty_ = true;
      }
      break;
    case SDL_MOUSEMOTION:
      if (peeked.motion.windowID != windowId()) return false;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (!(flags & SDL_WINDOW_MOUSE_FOCUS)) return false;
      break;
    default:
      if (!(flags & SDL_WINDOW_INPUT_FOCUS)) return false;
  }
  SDL_Event taken;
  if (sdl_->PollEvent(&taken) != 1) return false;
  switch (taken.type) {
    case SDL_QUIT:
      event->eventType = VIS_EVENT_QUIT;
      quitRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (taken.window.event == SDL_WINDOWEVENT_CLOSE) {
        event->eventType = VIS_EVENT_QUIT;
        quitRequested_ = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int scancode = taken.key.keysym.scancode;
      if (scancode == 0) break;
      if (scancode >= kKeymapSize) {
        std::fprintf(stderr, "Warning! Undefined scan symbol: '%d'. Event will be discarded!\n", scancode);
        break;
      }
      event->eventType = taken.type == SDL_KEYDOWN ? VIS_EVENT_KEYDOWN : VIS_EVENT_KEYUP;
      event->keysym = gSDLKeymap[scancode];
      break;
    }
    case SDL_MOUSEMOTION:
      event->eventType = VIS_EVENT_MOUSEMOTION;
      routeMouseEvent(taken, event);
      break;
    case SDL_MOUSEBUTTONDOWN:
      event->eventType = VIS_EVENT_MOUSEBUTTONDOWN;
      routeMouseEvent(taken, event);
      break;
    case SDL_MOUSEBUTTONUP:
      event->eventType = VIS_EVENT_MOUSEBUTTONUP;
      routeMouseEvent(taken, event);
      break;
    default:
      break;
  }
  return true;
}

void SDLVisualisation::routeMouseEvent(const SDL_Event& sdlEvent, VisEvent* event) {
  bool press = sdlEvent.type == SDL_MOUSEBUTTONDOWN;
  bool release = sdlEvent.type == SDL_MOUSEBUTTONUP;
  int x = sdlEvent.type == SDL_MOUSEMOTION ? sdlEvent.motion.x : sdlEvent.button.x;
  int y = sdlEvent.type == SDL_MOUSEMOTION ? sdlEvent.motion.y : sdlEvent.button.y;

  VisRegion* target = nullptr;
  if (press || !captured_) {
    targetIsPushButton_ = false;
    if (grabbed_ && grabbedIsPushButton_) {
      target = grabbed_;
      targetIsPushButton_ = true;
    } else {
      for (auto* button : pushButtons_) {
        if (button->contains(x, y)) {
          target = button;
          targetIsPushButton_ = true;
          break;
        }
      }
      if (!target) {
        if (grabbed_) {
          target = grabbed_;
        } else {
          for (auto* region : renderRegions_) {
            if (region->contains(x, y)) {
              target = region;
              break;
            }
          }
        }
      }
    }
    if (press) captured_ = target;
  } else {
    target = captured_;
  }
  if (release) captured_ = nullptr;
  if (highlighted_ && highlighted_ != target) {
    highlighted_->setState(0);
    highlighted_ = nullptr;
  }
  if (!target) {
    event->eventType = VIS_EVENT_NONE;
    return;
  }
  if (!targetIsPushButton_) {
    auto* region = dynamic_cast<SDLRenderRegion*>(target);
    if (!region) {
      event->eventType = VIS_EVENT_NONE;
      return;
    }
    auto clampInto = [](int v, int size) {
      if (v >= size) v = size - 1;
      return v < 0 ? 0 : v;
    };
    event->abs_x = clampInto(x - region->x, region->width);
    event->abs_y = clampInto(y - region->y, region->height);
    event->region = region;
    if (sdlEvent.type == SDL_MOUSEMOTION) {
      event->rel_x = sdlEvent.motion.xrel;
      event->rel_y = sdlEvent.motion.yrel;
    } else {
      event->button = sdlEvent.button.button;
    }
    return;
  }
  auto* button = static_cast<SDLPushButtonRegion*>(target);
  if (sdlEvent.type == SDL_MOUSEMOTION) {
    event->eventType = VIS_EVENT_NONE;
    if (button != highlighted_) {
      button->setState(1);
      highlighted_ = button;
    }
  } else if (press) {
    event->eventType = VIS_EVENT_KEYDOWN;
    event->keysym = button->key();
    button->setState(2);
  } else {
    event->eventType = VIS_EVENT_KEYUP;
    event->keysym = button->key();
    button->setState(1);
  }
}

bool SDLVisualisation::grabMouse(VisRegion* region) {
  if (available_) {
    sdl_->ShowCursor(0);
    sdl_->SetRelativeMouseMode(SDL_TRUE);
  }
  grabbed_ = region;
  grabbedIsPushButton_ = dynamic_cast<SDLPushButtonRegion*>(region) != nullptr;
  return grabbedIsPushButton_;
}

void SDLVisualisation::releaseMouse() {
  if (available_) {
    sdl_->SetRelativeMouseMode(SDL_FALSE);
    sdl_->ShowCursor(1);
  }
  grabbed_ = nullptr;
  grabbedIsPushButton_ = false;
}

// Regions ----------------------------------------------------------------------------------------

VisRenderRegion* SDLVisualisation::createRenderRegion() {
  auto* region = new SDLRenderRegion(this);
  renderRegions_.push_back(region);
  return region;
}

VisPushButtonRegion* SDLVisualisation::createPushButtonRegion() {
  auto* button = new SDLPushButtonRegion(this);
  pushButtons_.push_back(button);
  return button;
}

void SDLVisualisation::forgetRegion(SDLRenderRegion* region) {
  renderRegions_.erase(std::remove(renderRegions_.begin(), renderRegions_.end(), region), renderRegions_.end());
  if (grabbed_ == region) grabbed_ = nullptr;
  if (captured_ == region) captured_ = nullptr;
}

void SDLVisualisation::forgetRegion(SDLPushButtonRegion* button) {
  pushButtons_.erase(std::remove(pushButtons_.begin(), pushButtons_.end(), button), pushButtons_.end());
  if (grabbed_ == button) grabbed_ = nullptr;
  if (captured_ == button) captured_ = nullptr;
  if (highlighted_ == button) highlighted_ = nullptr;
}

// Text and pixels --------------------------------------------------------------------------------

int SDLVisualisation::drawText(uint32_t foreground, uint32_t background, const char* text, int x, int y) {
  if (!glyphCache_ || !surface_ || !text) return x;
  auto& font = (*glyphCache_)[{foreground, background}];
  if (!font) font = std::make_unique<SDLGlyphFont>(*sdl_, foreground, background, surface_->format);
  return font->drawText(surface_, text, x, y);
}

int SDLVisualisation::textAdvance() const {
  return glyphCache_ && !glyphCache_->empty() ? glyphCache_->begin()->second->advance() : 0;
}

VisRasterLayout* SDLVisualisation::lockRaster() {
  if (!available_) return nullptr;
  applyLayout();
  if (!surface_) return nullptr;
  if (rasterHolders_ == 0 && sdl_->LockSurface(surface_) != 0) return nullptr;
  const SDL_PixelFormat* format = surface_->format;
  if (!format->palette) {
    layout_.redBits = 8u - format->Rloss;
    layout_.greenBits = 8u - format->Gloss;
    layout_.blueBits = 8u - format->Bloss;
    layout_.redShift = format->Rshift;
    layout_.greenShift = format->Gshift;
    layout_.blueShift = format->Bshift;
    layout_.bytesPerPixel = format->BytesPerPixel;
  } else if (format->BitsPerPixel < 8) {
    if (rasterHolders_ == 0) sdl_->UnlockSurface(surface_);
    return nullptr;
  }
  layout_.pitch = static_cast<uint32_t>(surface_->pitch);
  layout_.pixels = surface_->pixels;
  ++rasterHolders_;
  return &layout_;
}

void SDLVisualisation::unlockRaster() {
  if (rasterHolders_ == 0) return;
  if (--rasterHolders_ == 0 && available_ && surface_) sdl_->UnlockSurface(surface_);
}

SDLRenderRegion::~SDLRenderRegion() {
  if (!visualisation_) return;
  unlock();
  visualisation_->forgetRegion(this);
}

void SDLRenderRegion::setVisible(bool visible) {
  visible_ = visible;
  if (visualisation_) visualisation_->applyLayout();
}

void SDLRenderRegion::setLocation(int newX, int newY, int newWidth, int newHeight) {
  x = newX, y = newY, width = newWidth, height = newHeight;
  if (visible_ && visualisation_) visualisation_->applyLayout();
}

VisRasterLayout* SDLRenderRegion::lock() {
  if (!visualisation_) return nullptr;
  // A region that holds the lock already keeps its one share of it.
  if (locked_) unlock();
  VisRasterLayout* window = visualisation_->lockRaster();
  if (!window) return nullptr;
  layout_ = *window;
  layout_.displayDisabled = 0;
  bool outside = x + width < 0 || y + height < 0 || static_cast<uint32_t>(x) > window->width ||
                 static_cast<uint32_t>(y) > window->height;
  if (outside) {
    layout_.width = layout_.height = 0;
    layout_.needsRedraw = 0;
    invalid_ = locked_ = false;
    visualisation_->unlockRaster();
    return nullptr;
  }
  layout_.pixels = static_cast<uint8_t*>(window->pixels) +
                   static_cast<uint32_t>(static_cast<uint32_t>(x) * window->bytesPerPixel +
                                         static_cast<uint32_t>(y) * window->pitch);
  layout_.width = static_cast<uint32_t>(x + width) > window->width ? window->width - static_cast<uint32_t>(x)
                                                                     : static_cast<uint32_t>(width);
  layout_.height = static_cast<uint32_t>(y + height) > window->height ? window->height - static_cast<uint32_t>(y)
                                                                        : static_cast<uint32_t>(height);
  layout_.needsRedraw = invalid_ ? 1 : 0;
  invalid_ = false;
  locked_ = true;
  return &layout_;
}

void SDLRenderRegion::unlock() {
  if (!locked_) return;
  locked_ = false;
  if (visualisation_) visualisation_->unlockRaster();
}

void SDLRenderRegion::update(int ux, int uy, int uwidth, int uheight) {
  if (!visualisation_) return;
  int left = std::max(ux, 0), top = std::max(uy, 0);
  int right = std::min(ux + uwidth, width), bottom = std::min(uy + uheight, height);
  if (right <= left || bottom <= top) return;
  visualisation_->markDirty(left + x, top + y, right - left, bottom - top);
}

int SDLRenderRegion::drawText(uint32_t foreground, uint32_t background, const char* text, int tx, int ty) {
  if (!visualisation_) return tx;
  return visualisation_->drawText(foreground, background, text, tx + x, ty + y);
}

int SDLRenderRegion::textWidth(const char* text) {
  if (!visualisation_ || !text) return 0;
  return static_cast<int>(std::strlen(text)) * visualisation_->textAdvance();
}

void SDLRenderRegion::drawBitmap(const VisBitmap* bitmap, int bx, int by) {
  if (!visualisation_ || !bitmap || bx > width || by > height) return;
  VisBitmap view(*bitmap);
  view.width = bx + bitmap->width > width ? width - bx : bitmap->width;
  view.height = by + bitmap->height > height ? height - by : bitmap->height;
  visualisation_->blitToWindow(&view, bx + x, by + y);
  visualisation_->markDirty(bx + x, by + y, view.width, view.height);
}

uint32_t SDLRenderRegion::mapRGB(uint8_t red, uint8_t green, uint8_t blue) {
  if (!visualisation_ || !visualisation_->isAvailable() || !visualisation_->surface()) return 0;
  return visualisation_->sdl().MapRGB(visualisation_->surface()->format, red, green, blue);
}

void SDLRenderRegion::fillRect(uint32_t colour, int fx, int fy, int fwidth, int fheight) {
  if (!visualisation_ || !visualisation_->isAvailable() || !visualisation_->surface()) return;
  SDL_Rect rect{static_cast<int16_t>(fx + x), static_cast<int16_t>(fy + y), static_cast<uint16_t>(fwidth),
                static_cast<uint16_t>(fheight)};
  visualisation_->sdl().FillRect(visualisation_->surface(), &rect, colour);
}

SDLPushButtonRegion::~SDLPushButtonRegion() {
  if (visualisation_) visualisation_->forgetRegion(this);
}

void SDLPushButtonRegion::setVisible(bool visible) {
  visible_ = visible;
  if (visualisation_) visualisation_->applyLayout();
}

void SDLPushButtonRegion::setLocation(int newX, int newY, int newWidth, int newHeight) {
  x = newX, y = newY, width = newWidth, height = newHeight;
  if (visible_ && visualisation_) visualisation_->applyLayout();
}

void SDLPushButtonRegion::setBitmap(int state, const VisBitmap* bitmap) {
  bitmaps_[state].reset(bitmap ? new VisBitmap(*bitmap) : nullptr);
  if (visible_ && state_ == state) redraw();
}

void SDLPushButtonRegion::setState(int state) {
  if (state == state_) return;
  state_ = state;
  redraw();
}

void SDLPushButtonRegion::redraw() {
  if (!visualisation_) return;
  if (const VisBitmap* bitmap = bitmaps_[state_].get()) {
    visualisation_->blitToWindow(bitmap, x, y);
    visualisation_->markDirty(x, y, bitmap->width, bitmap->height);
  } else {
    visualisation_->restoreBackground(x, y, width, height);
  }
}

}  // namespace visualisation
