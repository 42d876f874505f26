#pragma once
// Draws a frame's draw list with an SDL renderer: images (plain, nine-sliced, filled), texts
// with their shadows, text-field carets and selections, and world sprites.

#include "engine/sdl/text_render.h"
#include "engine/sdl/textures.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace Engine {

struct DrawList;
struct DrawItem;

class Painter {
 public:
  void SetRenderer(SDL_Renderer* renderer);
  // Paints the list; with `damage`, only inside that rectangle (the target keeps the rest).
  void Paint(const DrawList& list, const SDL_Rect* damage = nullptr);
  // The window pixels painting an item may touch (a rectangle around them); false when that is
  // not known without painting (carets).
  bool Bounds(const DrawItem& item, SDL_Rect& out);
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
  // Clips to the item's mask and the damage; false when nothing of the item is left.
  bool SetClip(const DrawItem& item, const SDL_Rect* damage);
  SDL_Renderer* renderer_ = nullptr;
  TextureCache textures_;
  TextRenderer texts_;
};

}  // namespace Engine
