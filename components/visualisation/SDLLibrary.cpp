#include "components/visualisation/SDLLibrary.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "framework/component/OSServices.h"

namespace visualisation {


SDLLibrary::SDLLibrary(const char* libraryName) {
  std::ostringstream errors;
  handle_ = loadLibrary(reinterpret_cast<const void*>(&kSDLLibraryName), libraryName, errors, false);
  if (!handle_) {
    std::fputs(errors.str().c_str(), stderr);
    std::fflush(stderr);
    return;
  }
  getModuleDirectory(reinterpret_cast<const void*>(&kSDLLibraryName), directory_);
#define VIS_SDL_RESOLVE(name)                                                                \
  if (void* symbol = getLibrarySymbol(handle_, "SDL_" #name)) {                                    \
    name = reinterpret_cast<decltype(name)>(symbol);                                         \
  } else {                                                                                   \
    std::fprintf(stderr, "##########----- Could not resolve symbol '%s'\n", "SDL_" #name);          \
    std::fflush(stderr);                                                                     \
  }
  VIS_SDL_ENTRY_POINTS(VIS_SDL_RESOLVE)
#undef VIS_SDL_RESOLVE
  SetHint = reinterpret_cast<decltype(SetHint)>(getLibrarySymbol(handle_, "SDL_SetHint"));
}

SDLLibrary::~SDLLibrary() {
  if (handle_) freeLibrary(handle_);
}

void SDLLibrary::reportMissingFunctions() const {
#define VIS_SDL_REPORT(name)                                                                          \
  if (!name && std::string_view(#name) != "GetWindowWMInfo") {                                    \
    std::fputs("##########----- Error loading sdl function SDL_" #name "()\n", stderr);                  \
  }
  VIS_SDL_ENTRY_POINTS(VIS_SDL_REPORT)
#undef VIS_SDL_REPORT
  std::fflush(stderr);
}

}  // namespace visualisation
