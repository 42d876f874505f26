#pragma once
// What a frame shows, in drawing order, independent of the drawing back-end: world sprites
// (sorted, through the camera, lit by the global light) and then the canvases' rectangles,
// images, texts and text-field carets, each with its final colour and clip rectangle.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

class Image;
class Text;
class InputField;
class SpriteRenderer;
class Shadow;
class MeshRenderer;

struct DrawItem {
  enum class Kind { Image, Text, Caret, Sprite, Particle, Mesh };
  Kind kind = Kind::Image;
  Rect box;   // window pixels, y down (sprites: centre in x, y)
  Rect clip;  // window pixels; only when `clipped`
  bool clipped = false;
  Color color;  // colour with state tint, group opacity and light applied
  const Image* image = nullptr;
  const Text* text = nullptr;
  const Shadow* shadow = nullptr;  // texts: a shadow to draw under
  const InputField* field = nullptr;
  const SpriteRenderer* sprite = nullptr;
  const std::string* particleSprite = nullptr;  // particles: box is centre and size
  float pixelsPerUnit = 100;                    // sprites: window pixels per world unit
  Vector2 scale{1, 1};                          // sprites: the object's world scale
  float rotation = 0;                           // sprites: degrees, counter-clockwise
  const MeshRenderer* mesh = nullptr;
  std::vector<Vector2> points;  // meshes: each vertex in window pixels
};

struct DrawList {
  Color background{0.09f, 0.11f, 0.19f, 1};
  std::vector<DrawItem> items;
  // Fills the list from the world (clearing it first).
  void Build();
};

// The part of `a` inside `b` (zero size when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace Engine
