#pragma once
// The size a window opens at on a screen: the wished size, shrunk (never grown) to fit the
// screen's usable area with the same aspect ratio, so a portrait layout shows whole on a laptop.

namespace Engine {

struct WindowSize {
  int width = 0;
  int height = 0;
};

// `area` is the room the window may take; an area with no room leaves the wish as it is.
WindowSize FitWindow(WindowSize wish, WindowSize area);

// Where the layout is drawn in a window of `window` pixels: the largest rectangle of the wish's
// aspect ratio (grown or shrunk), centred, with bars beside or above it, so that a resized
// window shows the whole portrait layout, neither stretched nor cut. A window within a pixel of
// that aspect (as it opens) is used whole.
struct GameArea {
  int x = 0, y = 0, width = 0, height = 0;
};
GameArea FitGameArea(WindowSize wish, WindowSize window);

}  // namespace Engine
