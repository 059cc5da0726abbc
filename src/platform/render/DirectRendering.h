#pragma once
// Whether a window's display can draw GL on a graphics card, asked without starting GL.
struct SDL_Window;

namespace upward {

// True when the window is on an X display that offers no direct rendering (neither Mesa's DRI
// nor NVIDIA's GLX): a virtual display such as Xvfb, a remote or nested one. GL there is drawn
// by the processor, through Mesa's software rasteriser. False on any other display, and when it
// cannot be told.
bool DisplayDrawsGlOnTheProcessor(SDL_Window* window);

}  // namespace upward
