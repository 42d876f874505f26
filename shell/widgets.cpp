/*
 * Turns positions and events into what a screen shows. ScrollFade recomputes its object's alpha in
 * every Update from two screen rectangles, while ChangeSetActive and scr_scene_background react to
 * events. Those two keep the id they get on subscribing and give it back in OnDestroy, because
 * their callbacks capture `this`.
 */
#include "shell/widgets.h"

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/ui/text_fields.h"
#include "shell/custom_ui_skin.h"

namespace Zelkora {
namespace {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Within a fade distance of an edge: 1 at the distance or farther inside, 0 at the edge.
float Inner(float inside, float distance) {
  // A zero distance switches the fade off at that edge and avoids the division. With a distance of
  // 20, an item 5 inside gets 0.25.
  return distance == 0 ? 1 : Clamp01(inside / distance);
}

// One item size beyond the edge it reaches 0. A zero-size item is opaque while inside and gone
// once past the edge (a division would give no number at all).
float Outer(float inside, float size) {
  if (size <= 0) return inside >= 0 ? 1 : 0;
  // An item of size 100 that sticks out by 25 has `inside` -25 and gets 0.75; at -100 it reaches
  // 0.
  return Clamp01(inside / size + 1);
}

}  // namespace

// The edge with the strongest fade decides. For the outer type, a view 300 wide from x 0 and an
// item 100 wide at x 250 give `right` -50, hence 0.5, while `left` gives 1; the result is 0.5 if
// the item fits vertically. Missing `border` entries count as 0.
float ScrollFade::Opacity(const Engine::Rect& view, const Engine::Rect& item) const {
  auto distance = [this](size_t i) { return i < border.size() ? border[i] : 0.0f; };
  // How far each edge of the item lies inside the view (window pixels, y down).
  float right = (view.x + view.width) - (item.x + item.width);
  float left = item.x - view.x;
  float top = item.y - view.y;
  float bottom = (view.y + view.height) - (item.y + item.height);
  if (type == int(FadeType::Inner))
    return std::min({Inner(right, distance(1)), Inner(left, distance(0)), Inner(top, distance(2)),
                     Inner(bottom, distance(3))});
  return std::min({Outer(right, item.width), Outer(left, item.width), Outer(top, item.height),
                   Outer(bottom, item.height)});
}

void ScrollFade::Update() {
  Engine::RectTransform* view = viewPort.get();
  Engine::RectTransform* own = gameObject()->rectTransform();
  if (!view || !own) return;
  auto* group = GetComponent<Engine::CanvasGroup>();
  if (!group) group = gameObject()->AddComponent<Engine::CanvasGroup>();
  group->alpha = Opacity(view->ScreenRect(), own->ScreenRect());
}

void ChangeSetActive::Awake() {
  if (Engine::Animator* animator = anim.get())
    listener_ = animator->onEvent += [this](const std::string& name) {
      if (name == "DeactivateThis") DeactivateThis();
    };
}

void ChangeSetActive::OnDestroy() {
  if (Engine::Animator* animator = anim.get()) animator->onEvent -= listener_;
}

void ChangeSetActive::ActiveThis(bool state) {
  gameObject()->SetActive(state);
}

void ChangeSetActive::DeactivateThis() {
  gameObject()->SetActive(false);
}

// Switching on shows the object before its animator is told. Switching off only sets the bool, and
// the object stays visible until the "DeactivateThis" event hides it.
void ChangeSetActive::ChangeToggle(Engine::Toggle* toggle) {
  if (!toggle) return;
  if (toggle->isOn()) ActiveThis(true);
  if (Engine::Animator* animator = anim.get()) animator->SetBool(parametro, toggle->isOn());
}

void scr_scene_background::Start() {
  listener_ = Corvix::CustomUISkin::OnSkinChange += [this](const std::string& s) { Show(s); };
  // The event reports only later changes, so the current skin is applied here; with none loaded,
  // "default" is used.
  Show(Corvix::CustomUISkin::Current.value_or("default"));
}

void scr_scene_background::OnDestroy() {
  Corvix::CustomUISkin::OnSkinChange -= listener_;
}

void scr_scene_background::Show(const std::string& skin) {
  if (Engine::GameObject* plain = gameObject()->Find("default"))
    plain->SetActive(skin == "default");
  if (Engine::GameObject* custom = gameObject()->Find("custom"))
    custom->SetActive(skin != "default");
}

void RegisterWidgetComponents() {
  Engine::Registry::Type<ScrollFade>("ScrollFade")
      .Field("type", &ScrollFade::type)
      .Field("viewPort", &ScrollFade::viewPort)
      .Field("border", &ScrollFade::border);
  Engine::Registry::Type<PressHandle>("PressHandle");
  Engine::Registry::Type<PressHandler>("PressHandler");
  Engine::Registry::Type<UIHold>("UIHold");
  Engine::Registry::Type<ChangeSetActive>("ChangeSetActive")
      .Field("anim", &ChangeSetActive::anim)
      .Field("parametro", &ChangeSetActive::parametro);
  Engine::Registry::Type<scr_scene_background>("scr_scene_background");
  Engine::TextFields(Engine::Registry::Type<TMPROCustom>("TMPROCustom"));
}

}  // namespace Zelkora
