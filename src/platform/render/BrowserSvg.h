#pragma once
// SVG documents drawn by the browser's own SVG renderer (the page's build): an image decoded from
// the document's text and drawn into a canvas, so the page draws sprites as the desktop's
// librsvg does, gradients and patterns included. Decoding is the browser's, off the main loop
// where it can; the result is picked up on a later frame. Main thread only.
#include <string>

struct SDL_Surface;

namespace upward::browser_svg {

enum class State { Pending, Done, Failed };

// Starts drawing the document, whose own size is naturalW × naturalH, into w × h: stretched to
// fill it, or scaled evenly and centred in it (w × h then being the fitted size, a pixel off the
// document's aspect at most). Returns the drawing's id, or 0 when the browser cannot start it.
int Start(const std::string& svg, float naturalW, float naturalH, int w, int h, bool stretch);
// Where the drawing of w × h (as started) stands. Done hands over the picture as a straight-alpha
// ARGB8888 surface in out (null when it cannot be made) and forgets the drawing, as Failed does.
State Take(int id, int w, int h, SDL_Surface** out);
// Forgets a drawing whose picture is no longer wanted.
void Drop(int id);

}  // namespace upward::browser_svg
