#include "components/visualisation/SDLVisualisation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "components/visualisation/tests/GoldenImage.h"
#include "framework/component/OSServices.h"

namespace visualisation {
namespace {

using testing::matchesGolden;

int countLines(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(SDLLibrary, MissingLibraryGivesThe38LinesAndNoWindow) {
  ::testing::internal::CaptureStderr();
  SDLVisualisation vis("LCD", "libSDL2-not-there.so.0");
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(countLines(errors, "##########----- Error loading sdl function SDL_"), 38);
  EXPECT_NE(errors.find("##########----- Error loading sdl function SDL_Init()\n"), std::string::npos);
  EXPECT_NE(errors.find("##########----- Error loading sdl function SDL_PauseAudio()\n"), std::string::npos);
  EXPECT_EQ(errors.find("GetWindowWMInfo"), std::string::npos);
  EXPECT_LT(errors.find("libSDL2-not-there"), errors.find("##########"));  // the loader's own reasons first
  EXPECT_FALSE(vis.isAvailable());
  VisEvent event;
  EXPECT_FALSE(vis.pollEvent(&event));
  vis.createWindow(100, 100, 32);
  std::unique_ptr<VisRenderRegion> region(vis.createRenderRegion());
  EXPECT_EQ(region->lock(), nullptr);
  EXPECT_EQ(region->mapRGB(1, 2, 3), 0u);
  EXPECT_EQ(region->drawText(1, 0, "x", 7, 0), 7);
  EXPECT_EQ(vis.createBitmap(2, 2, nullptr), nullptr);
  std::unique_ptr<VisBitmap> unloaded(vis.loadBitmap("none.bmp"));
  ASSERT_NE(unloaded, nullptr);
  EXPECT_EQ(unloaded->shared, nullptr);
  EXPECT_EQ(vis.loadKeyedBitmap("none.bmp", 1, 2, 3), nullptr);
}

TEST(SDLLibrary, ResolvesEveryEntryPointOfTheInstalledLibrary) {
  ::testing::internal::CaptureStderr();
  SDLLibrary sdl;
  sdl.reportMissingFunctions();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(sdl.loaded());
  EXPECT_NE(sdl.PauseAudio, nullptr);
  EXPECT_NE(sdl.SetHint, nullptr);
}

TEST(SDLVisualisation, CpuTitleSubstitution) {
  struct Case {
    const char* title;
    const char* expected;
  } const cases[] = {{"Halvard %cpu% LCD", "Halvard A76 LCD"}, {"%cpu%%cpu%", "A76%cpu%"},
                     {"%cpu", "%cpu"},                         {"LCD", "LCD"},
                     {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(substituteCpuTitle("A76", c.title), c.expected) << c.title;
}

class DummyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    vis = std::make_unique<SDLVisualisation>("test %cpu%");
    ASSERT_TRUE(vis->isAvailable());
  }
  SDL_Surface* surface() { return vis->surface(); }
  uint32_t pixel(int x, int y) {
    return static_cast<uint32_t*>(surface()->pixels)[y * surface()->pitch / 4 + x];
  }
  std::unique_ptr<SDLVisualisation> vis;
};

TEST_F(DummyWindow, KeymapCoversTheKeyCodesOnce) {
  std::vector<uint32_t> seen;
  for (uint32_t code : gSDLKeymap) {
    if (code) seen.push_back(code);
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 106u);
  for (uint32_t i = 0; i < 106; ++i) EXPECT_EQ(seen[i], i + 1);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_ESCAPE], 1u);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_LCTRL], 48u);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_LALT], 74u);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_LGUI], 0u);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_MENU], 106u);
  EXPECT_EQ(gSDLKeymap[SDL_SCANCODE_APPLICATION], 0u);
}

TEST_F(DummyWindow, TextCellsAdvanceAndMatchTheGoldenImage) {
  vis->createWindow(200, 40, 32);
  std::unique_ptr<VisRenderRegion> region(vis->createRenderRegion());
  region->setLocation(2, 3, 196, 30);
  region->setVisible(true);
  EXPECT_EQ(region->textWidth("abc"), 0);  // no font yet
  uint32_t white = region->mapRGB(255, 255, 255), blue = region->mapRGB(0, 0, 128);
  uint32_t black = region->mapRGB(0, 0, 0);
  EXPECT_EQ(region->drawText(white, blue, "A B", 10, 0), 2 + 28);
  EXPECT_EQ(pixel(2 + 10 + 3, 3 + 1), white);  // top of the A
  EXPECT_EQ(pixel(2 + 17, 3 + 1), black);      // space: its cell stays untouched
  EXPECT_EQ(region->textWidth("abc"), 18);
  region->drawText(region->mapRGB(255, 255, 0), black, "!\"#$%&'()*+,-./0123456789:;<=>?", 0, 10);
  region->drawText(region->mapRGB(0, 255, 0), black, "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_", 0, 19);
  region->drawText(white, region->mapRGB(128, 0, 0), "`abcdefghijklmnopqrstuvwxyz{|}~\x7f\x80", 0, 28);
  EXPECT_TRUE(matchesGolden(surface(), "text"));
}

TEST_F(DummyWindow, DrawBitmapClipsToTheRegionAndSharesSurfaces) {
  vis->createWindow(200, 20, 32);
  std::unique_ptr<VisRenderRegion> region(vis->createRenderRegion());
  region->setLocation(0, 0, 100, 10);
  uint32_t red = region->mapRGB(255, 0, 0);
  std::vector<uint32_t> pixels(50 * 4, red);
  VisBitmap* bitmap = vis->createBitmap(50, 4, pixels.data());
  ASSERT_NE(bitmap, nullptr);
  VisBitmap* view = vis->subBitmap(bitmap, 0, 0, 50, 4);
  vis->releaseBitmap(bitmap);  // the view keeps the surface
  region->drawBitmap(view, 80, 0);
  EXPECT_EQ(pixel(99, 0), red);
  EXPECT_EQ(pixel(100, 0), 0u);
  EXPECT_EQ(pixel(79, 0), 0u);
  region->drawBitmap(view, 101, 5);
  EXPECT_EQ(pixel(101, 5), 0u);
  region->fillRect(red, 0, 8, 3, 1);
  EXPECT_EQ(pixel(2, 8), red);
  EXPECT_EQ(pixel(3, 8), 0u);
  // A bitmap may outlive its visualisation: its surface goes with SDL, the view stays safe to delete.
  vis.reset();
  delete view;
}

TEST_F(DummyWindow, LockGivesTheRegionsPixelsAndCountsItsHolders) {
  vis->createWindow(64, 48, 32);
  std::unique_ptr<VisRenderRegion> a(vis->createRenderRegion()), b(vis->createRenderRegion()),
      outside(vis->createRenderRegion());
  a->setLocation(10, 5, 20, 10);
  b->setLocation(50, 40, 30, 30);  // partly outside the window
  outside->setLocation(-1, 0, 5, 5);
  VisRasterLayout* la = a->lock();
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->needsRedraw, 1);
  EXPECT_EQ(la->width, 20u);
  EXPECT_EQ(la->bytesPerPixel, 4u);
  EXPECT_EQ(la->redBits, 8u);
  EXPECT_EQ(la->redShift, 16u);
  static_cast<uint32_t*>(la->pixels)[0] = 0x123456;
  EXPECT_EQ(pixel(10, 5), 0x123456u);
  VisRasterLayout* lb = b->lock();
  ASSERT_NE(lb, nullptr);
  EXPECT_EQ(lb->width, 14u);
  EXPECT_EQ(lb->height, 8u);
  EXPECT_EQ(outside->lock(), nullptr);
  EXPECT_EQ(surface()->locked, 1);
  a->unlock();
  EXPECT_EQ(surface()->locked, 1);  // b still writes
  b->unlock();
  EXPECT_EQ(surface()->locked, 0);
  la = a->lock();
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->needsRedraw, 0);
  a->unlock();
  vis->createWindow(64, 48, 32);  // laid out again: redraw whole
  EXPECT_EQ(a->lock()->needsRedraw, 1);
}

// Events pushed into SDL's queue the way the video driver would.
class DummyEvents : public DummyWindow {
 protected:
  void SetUp() override {
    DummyWindow::SetUp();
    library = loadLibraryByName(kSDLLibraryName);
    ASSERT_NE(library, nullptr);
    pushEvent = reinterpret_cast<int (*)(SDL_Event*)>(getLibrarySymbol(library, "SDL_PushEvent"));
    ASSERT_NE(pushEvent, nullptr);
    vis->createWindow(200, 100, 32);
    drain();
  }
  void TearDown() override {
    vis.reset();
    if (library) freeLibrary(library);
  }
  void drain() {
    VisEvent event;
    while (vis->pollEvent(&event)) {
    }
  }
  void motion(int x, int y, int xrel = 0, int yrel = 0, uint32_t window = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window ? window : vis->windowId();
    e.motion.x = x, e.motion.y = y, e.motion.xrel = xrel, e.motion.yrel = yrel;
    pushEvent(&e);
  }
  VisEvent poll() {
    VisEvent event;
    EXPECT_TRUE(vis->pollEvent(&event));
    return event;
  }
  int queued() {
    SDL_Event e;
    return vis->sdl().PeepEvents(&e, 1, SDL_PEEKEVENT, 0, 0xFFFF);
  }
  void* library = nullptr;
  int (*pushEvent)(SDL_Event*) = nullptr;
};

TEST_F(DummyEvents, AnotherWindowsEventsStayQueued) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = vis->windowId() + 100;
  pushEvent(&close);
  VisEvent event;
  EXPECT_FALSE(vis->pollEvent(&event));
  EXPECT_FALSE(vis->pollEvent(&event));
  EXPECT_EQ(queued(), 1);
  SDL_Event taken;
  vis->sdl().PollEvent(&taken);  // its own visualisation takes it
  close.window.windowID = vis->windowId();
  pushEvent(&close);
  EXPECT_EQ(poll().eventType, VIS_EVENT_QUIT);
  EXPECT_TRUE(vis->quitRequested());
  motion(1, 1, 0, 0, vis->windowId() + 100);
  EXPECT_FALSE(vis->pollEvent(&event));
  EXPECT_EQ(queued(), 1);
}

TEST_F(DummyEvents, MotionIsRoutedToRegionsAndPushButtons) {
  std::unique_ptr<VisRenderRegion> lcd(vis->createRenderRegion());
  lcd->setLocation(10, 10, 50, 40);
  std::unique_ptr<VisPushButtonRegion> button(vis->createPushButtonRegion());
  button->setLocation(100, 10, 20, 20);
  button->setKey(0x42);

  motion(15, 12, 3, -2);
  VisEvent event = poll();
  EXPECT_EQ(event.eventType, VIS_EVENT_MOUSEMOTION);
  EXPECT_EQ(event.region, lcd.get());
  EXPECT_EQ(event.abs_x, 5);
  EXPECT_EQ(event.abs_y, 2);
  EXPECT_EQ(event.rel_x, 3);
  EXPECT_EQ(event.rel_y, -2);

  motion(150, 90);  // outside every region
  event = poll();
  EXPECT_EQ(event.eventType, VIS_EVENT_NONE);
  EXPECT_EQ(event.region, nullptr);

  motion(105, 15);
  event = poll();
  EXPECT_EQ(event.eventType, VIS_EVENT_NONE);
  EXPECT_EQ(static_cast<SDLPushButtonRegion*>(button.get())->state(), 1);
  motion(150, 90);
  poll();
  EXPECT_EQ(static_cast<SDLPushButtonRegion*>(button.get())->state(), 0);

  // A grabbed region takes every motion, clamped into it.
  vis->grabMouse(lcd.get());
  motion(15 + 50 + 5, 200);
  event = poll();
  EXPECT_EQ(event.region, lcd.get());
  EXPECT_EQ(event.abs_x, 49);
  EXPECT_EQ(event.abs_y, 39);
  vis->releaseMouse();
  EXPECT_TRUE(vis->grabMouse(button.get()));
  vis->releaseMouse();
}

}  // namespace
}  // namespace visualisation
