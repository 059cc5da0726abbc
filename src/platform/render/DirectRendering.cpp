#include "platform/render/DirectRendering.h"

#include <SDL.h>
// Apart from the rest of the renderer: with the X11 video driver this brings in Xlib, whose
// macros (None, Bool, Status) would clash with the engine's names.
#include <SDL_syswm.h>

#include <initializer_list>

namespace upward {

bool DisplayDrawsGlOnTheProcessor(SDL_Window* window) {
#if defined(UPWARD_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr)
    return false;
  // One round trip each, against the tenth of a second or more that starting GL takes.
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return false;
  }
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace upward
