#pragma once
// The SDL2 back-end: a resizable window (or, headless, an off-screen software surface), its
// events fed to the engine's input, and the drawing of the user interface in each frame where
// something visible changed.

#include <cstddef>
#include <string>

namespace Engine {

class SdlBackend {
 public:
  struct Options {
    bool headless = false;
    int width = 450;  // a portrait window; the canvas scales to its height
    int height = 920;
    std::string title;        // empty: the application's name
    std::string icon;         // resource path of the window's icon (a PNG); empty: none
    bool accelerated = true;  // a window uses the machine's accelerated renderer if it has one
  };
  // Opens the window (or the off-screen surface) and hooks pumping and drawing into the frame
  // loop. Returns false with `error` set when SDL cannot start.
  static bool Start(const Options& options, std::string& error);
  static void Stop();
  // Writes the last drawn frame to a PNG file.
  static bool Screenshot(const std::string& file, std::string& error);
  // One pixel of the last drawn frame (red, green, blue, alpha); false when nothing is drawn.
  static bool PixelAt(int x, int y, unsigned char rgba[4]);
  // How many times a label has been rendered into a texture (unchanged labels are not).
  static size_t TextRenders();
  // How many frames were painted; a frame that shows what the last one showed is not.
  static size_t FramesDrawn();
  // Whether the window draws through an accelerated renderer.
  static bool Accelerated();
  // Pixels of the label bitmaps held now (their masks included).
  static size_t TextBitmapPixels();
};

}  // namespace Engine
