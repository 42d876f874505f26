/*
 * Draws a two-tone frame around a control with two sets of four thin images on a canvas of their
 * own. Follow builds that canvas when there is first a control to frame, then rereads the
 * control's world rectangle on each call and lays both sets around it; without a target it only
 * deactivates the root. Child 0 of the root is the dark set and child 1 the bright one, an order
 * that Make sets up and Follow relies on.
 */
#include "engine/ui/focus_ring.h"

#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace Engine {
namespace {

constexpr int kAboveAll = 30000;
constexpr float kBright = 3, kDark = 2;  // window pixels
const Color kBrightColor{1.0f, 0.84f, 0.29f, 1}, kDarkColor{0.07f, 0.09f, 0.2f, 1};

// The four sides of a frame `width` thick around `r` grown by `out` (canvas units).
void PlaceSides(GameObject& sides, Rect r, float out, float width) {
  // The bottom and top bars take in the corners and the side bars fill the height between them, so
  // the bars meet without overlapping. For a 100 by 40 rectangle at (0, 0) with out 0 and width 3,
  // the bottom bar is (-3, -3, 106, 3) and the left one (-3, 0, 3, 40).
  const Rect bars[4] = {
      {r.x - out - width, r.y - out - width, r.width + 2 * (out + width), width},     // bottom
      {r.x - out - width, r.y + r.height + out, r.width + 2 * (out + width), width},  // top
      {r.x - out - width, r.y - out, width, r.height + 2 * out},                      // left
      {r.x + r.width + out, r.y - out, width, r.height + 2 * out},                    // right
  };
  for (int i = 0; i < 4; ++i) {
    RectTransform* bar = sides.children()[size_t(i)]->rectTransform();
    bar->anchoredPosition = {bars[i].x, bars[i].y};
    bar->sizeDelta = {bars[i].width, bars[i].height};
  }
}

GameObject* MakeSides(const char* name, GameObject* root, Color color) {
  GameObject* sides = GameObject::CreateUI(name, root);
  RectTransform* all = sides->rectTransform();
  all->anchorMin = {0, 0};
  all->anchorMax = {1, 1};
  all->sizeDelta = {0, 0};
  for (int i = 0; i < 4; ++i) {
    GameObject* bar = GameObject::CreateUI("side", sides);
    RectTransform* r = bar->rectTransform();
    // With anchors and pivot at the lower left, anchoredPosition is the bar's own corner measured
    // from the canvas corner, which is what PlaceSides writes.
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    auto* image = bar->AddComponent<Image>();
    image->color = color;
    image->raycastTarget = false;
  }
  return sides;
}

}  // namespace

GameObject* FocusRing::Make() {
  GameObject* root = GameObject::CreateUI("[focus ring]");
  DontDestroyOnLoad(root);
  RectTransform* whole = root->rectTransform();  // the whole canvas: sides place in its units
  whole->anchorMin = {0, 0};
  whole->anchorMax = {1, 1};
  whole->sizeDelta = {0, 0};
  root->AddComponent<Canvas>()->sortingOrder = kAboveAll;
  MakeSides("edge", root, kDarkColor);
  MakeSides("frame", root, kBrightColor);
  root_ = root;
  return root;
}

void FocusRing::Follow(Selectable* control) {
  RectTransform* target = control ? control->gameObject()->rectTransform() : nullptr;
  GameObject* root = root_.get();
  if (!target) {
    if (root && root->activeSelf()) root->SetActive(false);
    return;
  }
  if (!root) root = Make();
  if (!root->activeSelf()) root->SetActive(true);
  // Dividing by the scale keeps the thickness constant in window pixels: at scale 2, 3 pixels are
  // 1.5 canvas units. A scale of zero or less counts as 1, so the division holds.
  float s = Screen::scaleFactor() > 0 ? Screen::scaleFactor() : 1;
  Rect r = target->WorldRect();
  // The dark set starts where the bright one ends: bright covers 0 to 3 pixels out from the
  // control, dark 3 to 5.
  PlaceSides(*root->children()[0], r, kBright / s, kDark / s);
  PlaceSides(*root->children()[1], r, 0, kBright / s);
}

}  // namespace Engine
