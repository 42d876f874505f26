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

}  // namespace Engine
