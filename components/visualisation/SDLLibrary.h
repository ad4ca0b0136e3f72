// SDL2 loaded at run time: the program never links it, so a host without SDL2 still runs (headless).
#pragma once

#include <SDL2/SDL.h>

#include <string>

// Declared here rather than through SDL_syswm.h, which would bring the X11 headers and their macros.
struct SDL_SysWMinfo;
extern "C" DECLSPEC SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace visualisation {

// The entry points (without their "SDL_" prefix) in the order they are resolved.
#define VIS_SDL_ENTRY_POINTS(X)                                                                          \
  X(Init) X(Quit) X(GetError) X(RWFromFile) X(GetWindowWMInfo) X(CreateWindow)   \
  X(CreateRenderer) X(CreateTexture) X(GetWindowID) X(GetWindowFlags) X(HideWindow)  \
  X(CreateTextureFromSurface) X(DestroyWindow) X(DestroyRenderer) X(DestroyTexture)      \
  X(SetRelativeMouseMode) X(RenderCopy) X(UpdateTexture) X(RenderPresent)                \
  X(GetWindowPixelFormat) X(ConvertSurface) X(GetWindowSurface) X(PeepEvents)            \
  X(PumpEvents) X(UpperBlit) X(ShowCursor) X(CreateRGBSurface) X(CreateRGBSurfaceFrom) \
  X(LoadBMP_RW) X(MapRGB) X(SetColorKey) X(FillRect) X(PollEvent) X(LockSurface) \
  X(UnlockSurface) X(FreeSurface) X(OpenAudio) X(CloseAudio) X(PauseAudio)

constexpr const char* kSDLLibraryName = "libSDL2-2.0.so.0";

class SDLLibrary {
 public:
  // Never fails: what is missing stays null and is reported on standard error.
  explicit SDLLibrary(const char* libraryName = kSDLLibraryName);
  ~SDLLibrary();
  SDLLibrary(const SDLLibrary&) = delete;
  SDLLibrary& operator=(const SDLLibrary&) = delete;

  // One line per missing entry point (the window-information query excepted), in table order.
  void reportMissingFunctions() const;
  bool loaded() const { return handle_ != nullptr; }
  const std::string& libraryDirectory() const { return directory_; }

#define VIS_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  VIS_SDL_ENTRY_POINTS(VIS_SDL_MEMBER)
#undef VIS_SDL_MEMBER
  // Outside the table: only used to keep SDL off the host's signals.
  decltype(&::SDL_SetHint) SetHint = nullptr;

 private:
  void* handle_ = nullptr;
  std::string directory_;
};

}  // namespace visualisation
