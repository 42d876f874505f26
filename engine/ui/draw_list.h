#pragma once
// What a frame shows, in drawing order, independent of the drawing back-end: world sprites
// (sorted, through the camera, lit by the global light) and then the canvases' rectangles,
// images, texts and text-field carets, each with its final colour and clip rectangle.

#include <cstdint>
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
class GameObject;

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
  // A digest of everything the list shows, down to each sprite's pixels version and the caret's
  // blink: a frame with the digest of the last drawn one would draw the same pixels again.
  std::uint64_t Digest() const;
  // The digest of what lies under every item: the background and the screen's size and scale.
  std::uint64_t BackdropDigest() const;

 private:
  class Walk;
  // A world item with what orders it: sorting group, order inside the group, height.
  struct Sorted {
    struct {
      int group, order;
      float y;
    } key;
    DrawItem item;
  };
  // Kept between builds, so that a frame allocates nothing once they have grown.
  std::vector<Sorted> world_;
  struct Root {
    int order;  // its canvas's sorting order
    GameObject* object;
    bool lifted = false;  // a nested canvas drawn in its own place (an element over an overlay)
  };
  std::vector<Root> roots_;
};

// The digest of one item (what Digest combines).
std::uint64_t ItemDigest(const DrawItem& item);

// Whether a focused field's caret is in the shown half of its blink.
bool CaretBlinkShown();

// For what a draw list cannot see (a window uncovered, pixels changed behind a sprite name):
// the next frame is drawn even when its digest is unchanged.
void RequestRedraw();
// True once after a RequestRedraw.
bool TakeRedrawRequest();

// The part of `a` inside `b` (zero size when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace Engine
