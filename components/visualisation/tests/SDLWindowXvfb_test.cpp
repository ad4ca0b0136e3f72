// Window tests that need a real X display. CTest runs them under a private Xvfb (see CMakeLists.txt);
// run directly without a display they skip.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "components/visualisation/SDLVisualisation.h"
#include "framework/component/OSServices.h"

namespace visualisation {
namespace {

class XWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    vis = std::make_unique<SDLVisualisation>("xvfb %cpu%");
    if (!vis->isAvailable()) GTEST_SKIP() << "SDL cannot open a window on " << display;
    library = loadLibraryByName(kSDLLibraryName);
    resolve(pushEvent, "SDL_PushEvent");
    resolve(setFocus, "SDL_SetWindowInputFocus");
    resolve(raise, "SDL_RaiseWindow");
    resolve(warp, "SDL_WarpMouseInWindow");
    resolve(getWindowFromID, "SDL_GetWindowFromID");
    vis->createWindow(160, 120, 32);
    window = getWindowFromID(vis->windowId());
    ASSERT_NE(window, nullptr);
    raise(window);
    setFocus(window);
    warp(window, 80, 60);
    ASSERT_TRUE(waitForFlags(SDL_WINDOW_INPUT_FOCUS | SDL_WINDOW_MOUSE_FOCUS));
  }
  void TearDown() override {
    vis.reset();
    if (library) freeLibrary(library);
  }
  template <typename F>
  void resolve(F& function, const char* name) {
    function = reinterpret_cast<F>(getLibrarySymbol(library, name));
    ASSERT_NE(function, nullptr) << name;
  }
  // Drains this window's events until SDL reports the focus flags.
  bool waitForFlags(uint32_t flags) {
    for (int i = 0; i < 200; ++i) {
      VisEvent event;
      while (vis->pollEvent(&event)) {
      }
      if ((vis->sdl().GetWindowFlags(window) & flags) == flags) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void key(uint32_t type, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = vis->windowId();
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat;
    pushEvent(&e);
  }
  void button(uint32_t type, int x, int y, uint8_t number = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = vis->windowId();
    e.button.button = number;
    e.button.x = x, e.button.y = y;
    pushEvent(&e);
  }
  // The next event for this window that is not "None" (focus and exposure events come and go).
  VisEvent next() {
    VisEvent event{};
    for (int i = 0; i < 100; ++i) {
      if (vis->pollEvent(&event) && event.eventType != VIS_EVENT_NONE) return event;
    }
    return VisEvent{};
  }

  std::unique_ptr<SDLVisualisation> vis;
  void* library = nullptr;
  SDL_Window* window = nullptr;
  int (*pushEvent)(SDL_Event*) = nullptr;
  int (*setFocus)(SDL_Window*) = nullptr;
  void (*raise)(SDL_Window*) = nullptr;
  void (*warp)(SDL_Window*, int, int) = nullptr;
  SDL_Window* (*getWindowFromID)(uint32_t) = nullptr;
};

TEST_F(XWindow, KeysOfTheFocusedWindowArriveAsKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    uint32_t keysym;
  } const cases[] = {{SDL_SCANCODE_A, 49}, {SDL_SCANCODE_RETURN, 60}, {SDL_SCANCODE_LCTRL, 48},
                     {SDL_SCANCODE_LGUI, 0}, {SDL_SCANCODE_KP_PERIOD, 105}};
  for (const Case& c : cases) {
    key(SDL_KEYDOWN, c.scancode);
    key(SDL_KEYDOWN, c.scancode, true);  // held: repeats pass on
    key(SDL_KEYUP, c.scancode);
    for (uint32_t type : {VIS_EVENT_KEYDOWN, VIS_EVENT_KEYDOWN, VIS_EVENT_KEYUP}) {
      VisEvent event = next();
      EXPECT_EQ(event.eventType, type) << c.scancode;
      EXPECT_EQ(event.keysym, c.keysym) << c.scancode;
    }
  }
}

TEST_F(XWindow, PushButtonGivesKeyDownAndUpAndChangesState) {
  auto* button = static_cast<SDLPushButtonRegion*>(vis->createPushButtonRegion());
  std::unique_ptr<VisPushButtonRegion> owned(button);
  button->setLocation(10, 10, 30, 20);
  button->setVisible(true);
  button->setKey(0x81);
  std::unique_ptr<VisRenderRegion> lcd(vis->createRenderRegion());
  lcd->setLocation(50, 0, 110, 120);

  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = vis->windowId();
  motion.motion.x = 12, motion.motion.y = 12;
  pushEvent(&motion);
  VisEvent event;
  while (vis->pollEvent(&event)) {
  }
  EXPECT_EQ(button->state(), 1);  // hovered
  this->button(SDL_MOUSEBUTTONDOWN, 15, 15);
  event = next();
  EXPECT_EQ(event.eventType, VIS_EVENT_KEYDOWN);
  EXPECT_EQ(event.keysym, 0x81u);
  EXPECT_EQ(event.region, nullptr);
  EXPECT_EQ(button->state(), 2);
  // Released over the LCD: still the button's release, as the press captured it.
  this->button(SDL_MOUSEBUTTONUP, 100, 50);
  event = next();
  EXPECT_EQ(event.eventType, VIS_EVENT_KEYUP);
  EXPECT_EQ(event.keysym, 0x81u);
  EXPECT_EQ(button->state(), 1);

  this->button(SDL_MOUSEBUTTONDOWN, 60, 20, 3);
  event = next();
  EXPECT_EQ(event.eventType, VIS_EVENT_MOUSEBUTTONDOWN);
  EXPECT_EQ(event.region, lcd.get());
  EXPECT_EQ(event.button, 3u);
  EXPECT_EQ(event.abs_x, 10);
  EXPECT_EQ(event.abs_y, 20);
  EXPECT_EQ(button->state(), 0);  // the highlight left the button
}

}  // namespace
}  // namespace visualisation
