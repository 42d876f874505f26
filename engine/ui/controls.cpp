/*
 * Runs the keyboard shortcuts, toggles, slider, dropdown and scrolling view of the interface.
 * Input handlers such as Toggle::Press() and Slider::OnDrag() lead to a setter that corrects the
 * value, updates what is shown and then tells the listeners if something changed. Toggles share a
 * ToggleGroup that holds references to them and switches the others off. A dropdown builds its
 * open list from a template and destroys it on closing, while a scroll view moves its content on
 * input and settles it in LateUpdate(). RegisterControls() exposes the fields to the Registry by
 * name.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/selectable_fields.h"

namespace Engine {

// ---- Keyboard shortcuts ----

namespace {
bool Typing() {
  return dynamic_cast<InputField*>(EventSystem::focused()) != nullptr;
}
}  // namespace

void KeyButton::OnKeys() {
  if (!Input::GetKeyDown(key)) return;
  // A one-character key is text while an input field has the focus; keys with longer names still
  // work as shortcuts then.
  if (key.size() == 1 && Typing()) return;
  Button* button = GetComponent<Button>();
  if (!button || !EventSystem::Reachable(*button)) return;
  Input::Use(key);
  button->Press();
}

// Looks at direct children only and skips toggles that are not interactable, so the numbers close
// up: with the second of three children not interactable, key 2 picks the third.
std::vector<Toggle*> ToggleKeys::Choices() const {
  std::vector<Toggle*> choices;
  GameObject* self = gameObject();
  for (size_t i = 0; i < self->childCount(); ++i) {
    Toggle* toggle = self->child(i)->GetComponent<Toggle>();
    if (toggle && toggle->IsInteractable()) choices.push_back(toggle);
  }
  return choices;
}

void ToggleKeys::OnKeys() {
  if (Typing()) return;
  for (char digit = '1'; digit <= '9'; ++digit) {
    if (!Input::GetKeyDown(std::string_view(&digit, 1))) continue;
    // Read afresh for each digit pressed, since an earlier Press() in this loop can change which
    // toggles are interactable.
    std::vector<Toggle*> choices = Choices();
    // The numbering stays put while the list slides in; the chosen one must be in reach.
    if (size_t index = size_t(digit - '1');
        index < choices.size() && EventSystem::Reachable(*choices[index])) {
      choices[index]->Press();
      Input::Use(std::string_view(&digit, 1));
    }
  }
}

// Does nothing when the state stays the same, so listeners hear of real changes only. The group,
// the graphic and the listeners follow in that order.
void Toggle::Set(bool on, bool notify) {
  if (on == is_on_) return;
  ToggleGroup* owner = group.get();
  // In a group that must keep one on, the last toggle on cannot be switched off.
  if (!on && owner && !owner->allowSwitchOff && owner->isActiveAndEnabled()) {
    auto active = owner->ActiveToggles();
    if (active.size() == 1 && active[0] == this) return;
  }
  // Changed before the group is told, so a listener of a toggle being switched off already finds
  // this one on and the group is not seen empty.
  is_on_ = on;
  if (on && owner) owner->NotifyToggleOn(this, notify);
  ShowGraphic();
  if (notify) onValueChanged.Invoke(is_on_);
}

void Toggle::Press() {
  if (IsInteractable()) SetIsOn(!is_on_);
}

void Toggle::ShowGraphic() {
  // Compares first, so SetEnabled() is called on a real change and not at each Update().
  if (Graphic* g = graphic.get(); g && g->enabled() != is_on_) g->SetEnabled(is_on_);
}

// A toggle that comes in switched on turns the group's others off without callbacks, so among
// several that start on, the last one enabled stays on.
void Toggle::OnEnable() {
  if (ToggleGroup* owner = group.get()) {
    owner->RegisterToggle(this);
    if (is_on_) owner->NotifyToggleOn(this, false);
  }
}

// A disabled toggle keeps its own state but no longer counts in the group, neither as the one that
// is on nor as one to switch off.
void Toggle::OnDisable() {
  if (ToggleGroup* owner = group.get()) owner->UnregisterToggle(this);
}

// Catches changes that did not pass through Set(), such as the isOn field written through the
// Registry.
void Toggle::Update() {
  ShowGraphic();
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end())
    toggles_.push_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  // Also drops references whose toggle no longer exists.
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  for (auto& ref : toggles_) {
    Toggle* other = ref.get();
    if (!other || other == toggle || !other->is_on_) continue;
    // Written directly and not through Set(), whose rule about the last toggle on could refuse the
    // change.
    other->is_on_ = false;
    other->ShowGraphic();
    if (sendCallback) other->onValueChanged.Invoke(false);
  }
}

// Switches off the last toggle too, even when allowSwitchOff is false.
void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  for (auto& ref : toggles_) {
    Toggle* t = ref.get();
    if (!t || !t->is_on_) continue;
    t->is_on_ = false;
    t->ShowGraphic();
    if (sendCallback) t->onValueChanged.Invoke(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (auto& ref : toggles_)
    if (Toggle* t = ref.get(); t && t->is_on_) on.push_back(t);
  return on;
}

// Repairs both broken states: with none on where one is required, the first registered toggle
// still alive goes on; with several on, the first in registration order stays and the others go
// off with callbacks.
void ToggleGroup::EnsureValidState() {
  if (!allowSwitchOff && !AnyTogglesOn())
    for (auto& ref : toggles_)
      if (Toggle* first = ref.get()) {
        first->SetIsOn(true);
        break;
      }
  auto on = ActiveToggles();
  if (on.size() > 1) NotifyToggleOn(on.front(), true);
}

// ---- Slider ----

namespace {
bool Reversed(Slider::Direction d) {
  return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
bool Vertical(Slider::Direction d) {
  return d == Slider::Direction::BottomToTop || d == Slider::Direction::TopToBottom;
}
}  // namespace

float Slider::normalizedValue() const {
  // Equal bounds would divide by zero below. Swapped bounds work, as both differences change sign:
  // from 10 down to 0, the value 7 gives -3 / -10 = 0.3.
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::Set(float v, bool notify) {
  // std::clamp needs its lower bound first, and minValue may be the larger of the two.
  float low = std::min(minValue, maxValue), high = std::max(minValue, maxValue);
  v = std::clamp(v, low, high);
  if (wholeNumbers) v = std::round(v);
  bool changed = v != value_;
  value_ = v;
  // Done even when the value is unchanged, because the bounds or the direction may have changed
  // since the last call.
  PlaceFillAndHandle();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::PlaceFillAndHandle() {
  float t = normalizedValue();
  bool vertical = Vertical(direction), reversed = Reversed(direction);
  // Returns a reference, so the same assignments below write x for a horizontal slider and y for a
  // vertical one.
  auto axis = [vertical](Vector2& v) -> float& { return vertical ? v.y : v.x; };
  if (RectTransform* fill = fillRect.get()) {
    // The fill grows from the end where the value is lowest: at t = 0.25 it spans 0 to 0.25, or
    // 0.75 to 1 when reversed.
    axis(fill->anchorMin) = reversed ? 1 - t : 0;
    axis(fill->anchorMax) = reversed ? 1 : t;
  }
  if (RectTransform* handle = handleRect.get()) {
    // Both anchors meet at one point, so the handle moves along the axis without being stretched.
    axis(handle->anchorMin) = reversed ? 1 - t : t;
    axis(handle->anchorMax) = axis(handle->anchorMin);
  }
}

void Slider::FollowPointer(Vector2 screen) {
  // The handle travels in its parent's rectangle (the slide area), else in the slider's.
  RectTransform* area = gameObject()->rectTransform();
  if (RectTransform* handle = handleRect.get())
    if (GameObject* p = handle->gameObject()->parent(); p && p->rectTransform())
      area = p->rectTransform();
  if (!area) return;
  Rect r = area->ScreenRect();
  // Screen y grows downwards while a vertical slider counts upwards, hence the 1 - on that axis.
  // With the area from y = 100 and 200 high, a pointer at 150 gives 0.75, which the reversal below
  // turns into 0.25 for TopToBottom.
  float t = Vertical(direction) ? (r.height > 0 ? 1 - (screen.y - r.y) / r.height : 0)
                                : (r.width > 0 ? (screen.x - r.x) / r.width : 0);
  t = std::clamp(t, 0.0f, 1.0f);
  SetNormalizedValue(Reversed(direction) ? 1 - t : t);
}

void Slider::OnPointerDown() {
  if (!IsInteractable()) return;
  // Update() reads the arrow keys for the focused slider only, so a press also prepares it for the
  // keyboard.
  EventSystem::SetFocus(this);
  FollowPointer(Input::pointerPosition());
}

void Slider::OnDrag(Vector2 screen, Vector2) {
  if (IsInteractable()) FollowPointer(screen);
}

void Slider::Update() {
  if (EventSystem::focused() != this || !IsInteractable()) return;
  float step = wholeNumbers ? 1 : (maxValue - minValue) * 0.1f;
  bool vertical = Vertical(direction);
  // The arrows follow the handle and not the value: with RightToLeft the handle moves right as the
  // value falls, so Right subtracts a step.
  float sign = Reversed(direction) ? -1 : 1;
  if (Input::GetKeyDown(vertical ? "Up" : "Right")) SetValue(value_ + step * sign);
  if (Input::GetKeyDown(vertical ? "Down" : "Left")) SetValue(value_ - step * sign);
}

// ---- Dropdown ----

namespace {

GameObject* RootCanvas(GameObject* object) {
  GameObject* root = object;
  while (root->parent()) root = root->parent();
  return root;
}

// The path of `object` below `ancestor` ("" when they are the same; nullopt when unrelated).
bool RelativePath(const GameObject* ancestor, const GameObject* object, std::string& path) {
  path.clear();
  for (const GameObject* o = object; o; o = o->parent()) {
    if (o == ancestor) return true;
    // Built from the object upwards, so each parent's name goes in front: "Label", then
    // "Item/Label". The ancestor's own name is left out, as Find() is later called on the copy of
    // it.
    path = path.empty() ? o->name() : o->name() + "/" + path;
  }
  return false;
}

// Places `rect` (a child of `root`) over the world rectangle `area`.
void PlaceAt(RectTransform& rect, const RectTransform& root, Rect area) {
  Rect base = root.WorldRect();
  // With the anchors and the pivot at the lower corner, the position is a plain offset from the
  // root's corner: a base at x = -100 and an area at x = 20 give 120.
  rect.anchorMin = rect.anchorMax = {0, 0};
  rect.pivot = {0, 0};
  rect.anchoredPosition = {area.x - base.x, area.y - base.y};
  rect.sizeDelta = {area.width, area.height};
}

}  // namespace

// The template serves as a source for copies and is hidden. Set() then brings a stored value into
// range and shows its caption, without callbacks.
void Dropdown::Start() {
  if (RectTransform* t = template_.get()) t->gameObject()->SetActive(false);
  Set(value_, false);
}

void Dropdown::Set(int v, bool notify) {
  // With no options last is 0, so the value rests at 0 and RefreshShownValue() shows an empty
  // caption.
  int last = std::max(0, int(options.size()) - 1);
  v = std::clamp(v, 0, last);
  bool changed = v != value_;
  value_ = v;
  RefreshShownValue();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  RefreshShownValue();
}

// Listeners are not told, even if the value was not 0 before.
void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  if (Text* caption = captionText.get())
    caption->text = value_ < int(options.size()) ? options[size_t(value_)] : std::string();
}

std::vector<GameObject*> Dropdown::ItemObjects() const {
  std::vector<GameObject*> out;
  for (auto& row : rows_)
    if (row) out.push_back(row.get());
  return out;
}

// Opens the list in two steps, the cover and then the rows. The cover is created first, so the
// list comes after it among the root's children.
void Dropdown::Show() {
  if (IsExpanded() || !IsInteractable()) return;
  if (!template_ || !itemText) {
    LogWarning("Dropdown without template or item text", gameObject()->Path());
    return;
  }
  GameObject* root = RootCanvas(gameObject());
  if (!root->rectTransform()) return;
  // A transparent cover under the list closes it on a click elsewhere.
  GameObject* blocker = GameObject::CreateUI("Blocker", root);
  // Anchors from 0 to 1 with no size difference stretch the cover over the whole root.
  blocker->rectTransform()->anchorMin = {0, 0};
  blocker->rectTransform()->anchorMax = {1, 1};
  blocker->rectTransform()->sizeDelta = {0, 0};
  blocker->AddComponent<Image>()->color = {0, 0, 0, 0};
  // The handler holds a Ref and tests it, since the dropdown may be gone by the time the cover is
  // clicked.
  Ref<Dropdown> self(this);
  blocker->AddComponent<Button>()->onClick += [self] {
    if (self) self->Hide();
  };
  blocker_ = blocker;
  list_ = BuildList();
  // Without a list the cover would stay and catch clicks, so Hide() takes it away again.
  if (!list_) Hide();
}

GameObject* Dropdown::BuildList() {
  GameObject* templ = template_->gameObject();
  std::string item_path;
  GameObject* item_source = itemText->gameObject()->parent();
  // An empty path means that the row is the template itself, which leaves no container inside the
  // list to hold the copies.
  if (!item_source || !RelativePath(templ, item_source, item_path) || item_path.empty()) {
    LogWarning("Dropdown item text must lie in a row inside the template", gameObject()->Path());
    return nullptr;
  }
  std::string label_path;
  // Kept relative to the row, so the same path finds the label in each copied row.
  RelativePath(item_source, itemText->gameObject(), label_path);
  GameObject* root = RootCanvas(gameObject());
  Rect area = template_->WorldRect();
  GameObject* list = Instantiate(*templ, root);
  list->SetName("Dropdown List");
  list->SetActive(true);
  PlaceAt(*list->rectTransform(), *root->rectTransform(), area);
  // The copy has the template's structure, so the path measured there leads to its own row.
  GameObject* first = list->Find(item_path);
  GameObject* content = first->parent();
  RectTransform* first_rect = first->rectTransform();
  float row_height = first_rect ? first_rect->WorldRect().height : 0;
  rows_.clear();
  Ref<Dropdown> self(this);
  for (size_t i = 0; i < options.size(); ++i) {
    // The copied template already contains one row, which serves the first option; further options
    // get copies of it beside it.
    GameObject* row = i == 0 ? first : Instantiate(*first, content);
    row->SetName("Item " + std::to_string(i) + ": " + options[i]);
    // Rows go downwards from the first: with a height of 40 and the first at y = -20, the third
    // lies at -100.
    if (RectTransform* r = row->rectTransform(); r && first_rect)
      r->anchoredPosition.y = first_rect->anchoredPosition.y - row_height * float(i);
    if (GameObject* label = row->Find(label_path))
      if (auto* text = label->GetComponent<Text>()) text->text = options[i];
    int index = int(i);
    if (auto* toggle = row->GetComponent<Toggle>()) {
      // In a group, choosing another row would also switch the old one off and fire its handler,
      // which picks the old index.
      toggle->group = nullptr;
      toggle->SetIsOnWithoutNotify(index == value_);
      // The new state is ignored: clicking the row already chosen switches it off, and that too
      // must keep the choice and close the list.
      toggle->onValueChanged += [self, index](bool) {
        if (!self) return;
        self->SetValue(index);
        self->Hide();
      };
    } else {
      row->AddComponent<Button>()->onClick += [self, index] {
        if (!self) return;
        self->SetValue(index);
        self->Hide();
      };
    }
    rows_.push_back(row);
  }
  // The row that came with the template has no option to show.
  if (options.empty()) first->SetActive(false);
  // With anchors apart, sizeDelta is relative to the parent's height, so the total height of the
  // rows is written only when they coincide.
  if (RectTransform* c = content->rectTransform(); c && c->anchorMin.y == c->anchorMax.y)
    c->sizeDelta.y = row_height * float(options.size());
  return list;
}

void Dropdown::Hide() {
  if (GameObject* list = list_.get()) Destroy(list);
  if (GameObject* blocker = blocker_.get()) Destroy(blocker);
  // Cleared here and not left to Destroy(), so the dropdown stops pointing at the old list at
  // once.
  list_ = nullptr;
  blocker_ = nullptr;
  rows_.clear();
}

// ---- ScrollRect ----

Rect ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v->WorldRect();
  RectTransform* own = gameObject()->rectTransform();
  return own ? own->WorldRect() : Rect{};
}

// Tells how far the content, once moved by extra, lies beyond its resting place; subtracting the
// result brings it back. With a view from 0 to 100 and content 300 wide, x = 20 gives 20, and x =
// -250 puts the right edge at 50 and gives -50.
Vector2 ScrollRect::Overshoot(Vector2 extra) const {
  RectTransform* c = content.get();
  if (!c) return {};
  Rect box = c->WorldRect();
  box.x += extra.x;
  box.y += extra.y;
  Rect view = ViewRect();
  Vector2 out;
  // Content smaller than the view rests at its left and top edges.
  if (box.width <= view.width)
    out.x = box.x - view.x;
  else if (box.x > view.x)
    out.x = box.x - view.x;
  else if (box.x + box.width < view.x + view.width)
    out.x = box.x + box.width - (view.x + view.width);
  float top = box.y + box.height, view_top = view.y + view.height;
  if (box.height <= view.height)
    out.y = top - view_top;
  else if (top < view_top)
    out.y = top - view_top;
  else if (box.y > view.y)
    out.y = box.y - view.y;
  if (!horizontal) out.x = 0;
  if (!vertical) out.y = 0;
  return out;
}

void ScrollRect::MoveContent(Vector2 by, bool clamp) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) by.x = 0;
  if (!vertical) by.y = 0;
  c->anchoredPosition = c->anchoredPosition + by;
  // Measured again after the move, so the correction depends on WorldRect() already reflecting the
  // new position.
  if (clamp) c->anchoredPosition = c->anchoredPosition - Overshoot();
}

void ScrollRect::OnBeginDrag(Vector2) {
  // While this is set, LateUpdate() neither springs back nor coasts, so the content stays under
  // the finger.
  dragging_ = true;
  velocity_ = {};
}

void ScrollRect::OnDrag(Vector2, Vector2 delta) {
  float s = Screen::scaleFactor();
  // Turns screen pixels into layout units and flips y, which grows downwards on the screen: a move
  // of (10, 20) at scale 2 becomes (5, -10).
  Vector2 by{delta.x / s, -delta.y / s};
  if (movementType == MovementType::Elastic) {
    // Beyond the bounds the content follows the finger at half speed.
    Vector2 over = Overshoot(by);
    if (over.x != 0) by.x *= 0.5f;
    if (over.y != 0) by.y *= 0.5f;
  }
  MoveContent(by, movementType == MovementType::Clamped);
  float dt = Time::unscaledDeltaTime();
  // The speed of the latest drag step is what the content coasts on after release. A frame of zero
  // length keeps the earlier speed.
  if (dt > 0) velocity_ = {by.x / dt, by.y / dt};
}

void ScrollRect::OnScroll(float delta) {
  constexpr float kUnitsPerNotch = 40;
  float amount = delta * kUnitsPerNotch * scrollSensitivity;
  // The wheel moves one axis, the vertical one when both are allowed.
  Vector2 by = vertical ? Vector2{0, -amount} : Vector2{amount, 0};
  velocity_ = {};
  // Elastic content is held at its bounds here too; the wheel does not pull it beyond them.
  MoveContent(by, movementType != MovementType::Unrestricted);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  float dt = Time::unscaledDeltaTime();
  if (!dragging_ && dt > 0) {
    Vector2 over = Overshoot();
    if (movementType == MovementType::Elastic && (over.x != 0 || over.y != 0)) {
      // Removes a share of the overshoot per frame: 0.016 s with an elasticity of 0.1 takes back
      // 16 percent. The floor avoids a division by zero, and the cap keeps a long frame from
      // passing the edge.
      float pull = std::min(1.0f, dt / std::max(elasticity, 0.001f));
      Vector2 back = over * pull;
      // The last half unit is taken in one step, as a share of the rest would never quite reach
      // zero.
      if (std::abs(over.x) < 0.5f) back.x = over.x;
      if (std::abs(over.y) < 0.5f) back.y = over.y;
      c->anchoredPosition = c->anchoredPosition - back;
      velocity_ = {};
    } else if (inertia && (velocity_.x != 0 || velocity_.y != 0)) {
      // The power of dt makes the slowing independent of the frame rate: at a rate of 0.1, a tenth
      // of the speed is left after one second.
      velocity_ = velocity_ * std::pow(decelerationRate, dt);
      if (velocity_.Length() < 1) velocity_ = {};
      MoveContent(velocity_ * dt, movementType == MovementType::Clamped);
    }
  }
  // Runs without a move as well, because the content or the view may have changed size.
  if (movementType == MovementType::Clamped) MoveContent({}, true);
  // Compares positions and not causes, so moves made by other code are reported too, at most once
  // per call.
  if (c->anchoredPosition != last_position_) {
    last_position_ = c->anchoredPosition;
    onValueChanged.Invoke(normalizedPosition());
  }
}

// Gives 0 at the left and bottom ends and 1 at the right and top. Content 300 wide at x = -50 in a
// view 100 wide from 0 gives 50 / 200 = 0.25; an axis where the content fits reads 0.
Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  if (!c) return {};
  Rect box = c->WorldRect(), view = ViewRect();
  Vector2 out;
  if (box.width > view.width) out.x = (view.x - box.x) / (box.width - view.width);
  if (box.height > view.height) out.y = (view.y - box.y) / (box.height - view.height);
  return out;
}

// Solves the formula of normalizedPosition() for the content's place: 0.25 in that example asks
// for x = 0 - 0.25 * 200 = -50. The move is not clamped here, and an axis where the content fits
// stays put.
void ScrollRect::SetNormalizedPosition(Vector2 position) {
  RectTransform* c = content.get();
  if (!c) return;
  Rect box = c->WorldRect(), view = ViewRect();
  Vector2 by;
  if (box.width > view.width) by.x = view.x - position.x * (box.width - view.width) - box.x;
  if (box.height > view.height) by.y = view.y - position.y * (box.height - view.height) - box.y;
  MoveContent(by, false);
}

// ---- registration ----

void RegisterControls() {
  Registry::Type<ToggleKeys>("ToggleKeys");
  Registry::Type<KeyButton>("KeyButton").Field("key", &KeyButton::key);
  Registry::Type<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  auto toggle = Registry::Type<Toggle>("Toggle");
  SelectableFields(toggle);
  // Binds the member itself, so a value written this way skips Set(); OnEnable() and Update()
  // bring the group and the graphic into line.
  toggle.Field("isOn", &Toggle::is_on_)
      .Field("graphic", &Toggle::graphic)
      .Field("group", &Toggle::group);
  auto slider = Registry::Type<Slider>("Slider");
  SelectableFields(slider);
  slider.Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value_);
  auto dropdown = Registry::Type<Dropdown>("Dropdown");
  SelectableFields(dropdown);
  dropdown.Field("captionText", &Dropdown::captionText)
      .Field("template", &Dropdown::template_)
      .Field("itemText", &Dropdown::itemText)
      .Field("options", &Dropdown::options)
      .Field("value", &Dropdown::value_);
  Registry::Type<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("elasticity", &ScrollRect::elasticity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

}  // namespace Engine
