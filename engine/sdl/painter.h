#pragma once
// Draws a frame's draw list with an SDL renderer: images (plain, nine-sliced, filled), texts
// with their shadows, text-field carets and selections, and world sprites.

#include "engine/sdl/text_render.h"
#include "engine/sdl/textures.h"

#include <SDL_rect.h>
#include <SDL_render.h>

#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace Engine {

struct DrawList;
struct DrawItem;

class Painter {
 public:
  void SetRenderer(SDL_Renderer* renderer);
  // Paints the list; with `regions`, only inside those rectangles (the target keeps the rest).
  void Paint(const DrawList& list, const std::vector<SDL_Rect>* regions = nullptr);
  // Fills the whole target, whatever the viewport, with the list's background: a window's bars
  // around the layout's area.
  void ClearTarget(const DrawList& list);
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
  // The items over `area`, the whole of it painted anew; `damage` clips to it.
  void PaintArea(const DrawList& list, const SDL_Rect& area, const SDL_Rect* damage);
  bool Covers(const DrawItem& item, const SDL_Rect& area);
  // Part of a texture into a box, with the texture's tint; scaled through a kept scaled copy
  // on the software renderer, with the tint in it when `keepTint`; mirrored by `flip`; the copy
  // in the pixel `format` (0: the texture's).
  void Copy(SDL_Texture* texture, SDL_FRect src, SDL_FRect dst, bool keepTint, int flip = 0,
            Uint32 format = 0);
  struct ItemBounds {
    SDL_Rect rect{0, 0, 0, 0};
    bool known = false;
  };
  SDL_Renderer* renderer_ = nullptr;
  bool software_ = false;
  std::vector<ItemBounds> bounds_;    // of the items being painted by regions
  std::vector<SDL_Vertex> vertices_;  // a mesh's, kept between paints
  TextureCache textures_;
  TextRenderer texts_;
};

}  // namespace Engine
