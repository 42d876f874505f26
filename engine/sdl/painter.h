#pragma once
// Draws a frame's draw list with an SDL renderer: images (plain, nine-sliced, filled), texts
// with their shadows, text-field carets and selections, and world sprites.

#include "engine/sdl/text_render.h"
#include "engine/sdl/textures.h"

struct SDL_Renderer;

namespace Engine {

struct DrawList;
struct DrawItem;

class Painter {
 public:
  void SetRenderer(SDL_Renderer* renderer);
  void Paint(const DrawList& list);
  void Clear();
  TextureCache& textures() { return textures_; }
  TextRenderer& texts() { return texts_; }

 private:
  void PaintImage(const DrawItem& item);
  void PaintText(const DrawItem& item);
  void PaintCaret(const DrawItem& item);
  void PaintSprite(const DrawItem& item);
  void PaintParticle(const DrawItem& item);
  void PaintMesh(const DrawItem& item);
  SDL_Renderer* renderer_ = nullptr;
  TextureCache textures_;
  TextRenderer texts_;
};

}  // namespace Engine
