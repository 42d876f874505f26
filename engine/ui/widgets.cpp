/*
 * Gives the widgets their behaviour: interactability and visual state, text editing, and the
 * sorting of canvases. Keyboard input reaches a focused field through Update, which passes typed
 * text to Type and keys to HandleKeys. Edits meet in ReplaceSelection, which goes through SetText
 * to store the text, refresh the shown text and notify listeners. Caret and anchor count UTF-8
 * characters, not bytes, and are converted only when the string is cut. Pointer and focus state
 * live in EventSystem, and enabled canvases are kept in one list shared by the process.
 */
#include "engine/ui/widgets.h"

#include "engine/ui/mesh.h"

#include "engine/core/registry.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"
#include "engine/ui/selectable_fields.h"
#include "engine/ui/text_fields.h"
#include "engine/ui/type_cache.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/world2d.h"

namespace Engine {

// Removes only the listed tags, matched by prefix and case, and only when a '>' follows. Anything
// else stays, so "a < b" comes through unchanged.
std::string StripRichText(std::string_view text) {
  static constexpr std::string_view kTags[] = {"b>",     "i>",      "/b>",   "/i>",
                                               "color=", "/color>", "size=", "/size>"};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      std::string_view rest = text.substr(i + 1);
      size_t close = rest.find('>');
      bool known = false;
      for (auto tag : kTags) known = known || rest.starts_with(tag);
      if (known && close != std::string_view::npos) {
        // Since close is counted from the character after '<', this lands on the '>' and the
        // loop's own step moves past it. In "<b>Hi", i goes from 0 to 2, then 3.
        i += close + 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string Text::PlainText() const {
  return richText ? StripRichText(text) : text;
}

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  // Groups are checked from the object upwards. A group that ignores its parents ends the walk,
  // but its own interactable flag is tested first, so it can still block. Disabled groups are
  // passed over.
  for (GameObject* o = gameObject(); o; o = o->parent()) {
    auto* group = Find<CanvasGroup>(*o);
    if (!group || !group->isActiveAndEnabled()) continue;
    if (!group->interactable) return false;
    if (group->ignoreParentGroups) break;
  }
  return true;
}

namespace {
// Caps each channel at 1, because a multiplier above 1 can overshoot: 0.8 times 1.5 would be 1.2.
// The multiplier applies to alpha too.
Color Multiply(Color a, Color b, float m = 1) {
  return {std::min(1.0f, a.r * b.r * m), std::min(1.0f, a.g * b.g * m),
          std::min(1.0f, a.b * b.b * m), std::min(1.0f, a.a * b.a * m)};
}
}  // namespace

// The order of tests sets the priority: disabled beats pressed, pressed beats hovered, and hovered
// beats focused. A press whose pointer has slid off the object shows as highlighted until it ends.
Selectable::State Selectable::CurrentState() const {
  if (!IsInteractable()) return State::Disabled;
  GameObject* self = gameObject();
  if (GameObject* pressed = EventSystem::pressed(); pressed && pressed == self) {
    return EventSystem::hovered() == self ? State::Pressed : State::Highlighted;
  }
  if (EventSystem::hovered() == self) return State::Highlighted;
  if (EventSystem::focused() == this) return State::Selected;
  return State::Normal;
}

void Selectable::ApplyState() {
  Graphic* target = targetGraphic.get();
  // Without an assigned target, the graphic on the same object is used; with neither, nothing is
  // changed.
  if (!target) target = GetComponent<Graphic>();
  if (!target || transition == Transition::None) return;
  State state = CurrentState();
  if (transition == Transition::ColorTint) {
    Color tint = state == State::Highlighted ? highlightedColor
                 : state == State::Pressed   ? pressedColor
                 : state == State::Selected  ? selectedColor
                 : state == State::Disabled  ? disabledColor
                                             : normalColor;
    // The tint is computed afresh and overwritten, not multiplied into the previous one, so
    // repeated calls do not darken the graphic.
    target->stateTint = Multiply(tint, Color{}, colorMultiplier);
    return;
  }
  target->stateTint = Color{};
  if (auto* image = dynamic_cast<Image*>(target)) {
    const std::string& swap = state == State::Highlighted ? highlightedSprite
                              : state == State::Pressed   ? pressedSprite
                              : state == State::Selected  ? selectedSprite
                              : state == State::Disabled  ? disabledSprite
                                                          : image->overrideSprite;
    image->overrideSprite = state == State::Normal ? std::string() : swap;
  }
}

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

// Counts the bytes that start a character; continuation bytes have the form 10xxxxxx. "é" is two
// bytes and counts once.
size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Gives the byte where a character starts. In "aéb", index 2 is byte 3. An index at or past the
// end gives the size, so a caret after the last character is a valid cut.
size_t Utf8Offset(std::string_view text, size_t index) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen++ == index) return i;
  }
  return text.size();
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = std::move(text);
  size_t length = Utf8Length(text_);
  // A shorter text could leave the caret or anchor past its end, so both are pulled back before
  // anything uses them.
  caret_ = std::min(caret_, length);
  anchor_ = std::min(anchor_, length);
  Refresh();
}

// Setting the same text does nothing, so a listener that writes the value back does not set off an
// endless round of notifications.
void InputField::SetText(std::string text) {
  if (text == text_) return;
  SetTextWithoutNotify(std::move(text));
  onValueChanged.Invoke(text_);
}

void InputField::Focus() {
  if (!IsInteractable()) return;
  // The caret jumps to the end only when focus is gained; focusing a field already being edited
  // keeps its caret and selection.
  if (!focused_) caret_ = anchor_ = Utf8Length(text_);
  focused_ = true;
  EventSystem::SetFocus(this);
}

void InputField::EndEdit() {
  if (!focused_) return;
  // Cleared before the calls below, so that an EndEdit reached again from them returns at once and
  // onEndEdit fires once per edit.
  focused_ = false;
  anchor_ = caret_;
  // Focus is released only if this field still holds it; otherwise the widget that has taken it
  // over would lose it.
  if (EventSystem::focused() == this) EventSystem::SetFocus(nullptr);
  onEndEdit.Invoke(text_);
}

namespace {
// Holds plain pointers in the order the canvases were enabled. OnEnable and OnDisable must stay
// paired, because an entry is removed only there.
std::vector<Canvas*>& EnabledCanvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace

void Canvas::OnEnable() {
  auto& list = EnabledCanvases();
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
  std::erase(EnabledCanvases(), this);
}

// A canvas at the root of a tree does not count as lifted, even with overrideSorting set.
bool Canvas::Lifted() const {
  return overrideSorting && gameObject()->parent() && enabled();
}

const std::vector<Canvas*>& Canvas::Enabled() {
  return EnabledCanvases();
}

void SortingLift::Lift(GameObject& element, int sortingOrder) {
  // Undoes an earlier lift first; otherwise the lifted values would be saved as the originals and
  // could not be restored.
  Restore();
  // A canvas that a lift put back in this frame goes at its end: lifting again needs another.
  Canvas* canvas = nullptr;
  for (Canvas* own : element.GetComponents<Canvas>())
    if (!own->PendingDestroy()) {
      canvas = own;
      break;
    }
  // Remembers whether the canvas belongs to the lift: Restore removes an added one but only resets
  // the saved values of one that was there before.
  added_ = !canvas;
  if (!canvas) canvas = element.AddComponent<Canvas>();
  savedOverride_ = canvas->overrideSorting;
  savedOrder_ = canvas->sortingOrder;
  savedEnabled_ = canvas->enabled();
  canvas->overrideSorting = true;
  canvas->sortingOrder = sortingOrder;
  canvas->SetEnabled(true);
  canvas_ = canvas;
}

void SortingLift::Restore() {
  Canvas* canvas = canvas_.get();
  // Forgets the canvas before touching it, so a second Restore does nothing.
  canvas_ = nullptr;
  if (!canvas) return;
  if (added_) {
    // Out of the order at once; the component goes at the end of the frame (a restore may run
    // while its element is being destroyed).
    canvas->overrideSorting = false;
    canvas->SetEnabled(false);
    Destroy(canvas);
    return;
  }
  canvas->overrideSorting = savedOverride_;
  canvas->sortingOrder = savedOrder_;
  canvas->SetEnabled(savedEnabled_);
}

void InputField::OnSubmit() {
  // Editing ends first, so onEndEdit listeners have the final text before the button's click runs.
  // The button is pressed even if the field was not focused.
  EndEdit();
  if (Button* button = submitButton.get())
    if (button->isActiveAndEnabled() && button->IsInteractable()) button->Press();
}

// With nothing selected this is a plain insert, and with empty text a delete. Replacing characters
// 1 to 3 of "hello" with "XY!" gives "hXY!lo" and a caret at 4.
void InputField::ReplaceSelection(std::string_view utf8) {
  size_t from = Utf8Offset(text_, selectionStart()), to = Utf8Offset(text_, selectionEnd());
  std::string next = text_.substr(0, from);
  next.append(utf8);
  next.append(text_.substr(to));
  // The caret is set before SetText so that listeners already see its new place. The right side is
  // worked out from the old selection before either value changes.
  caret_ = anchor_ = selectionStart() + Utf8Length(utf8);
  SetText(std::move(next));
}

void InputField::Type(std::string_view utf8) {
  if (readOnly || utf8.empty()) return;
  // Selected characters are about to go, so they do not count against the limit: limit 10, length
  // 9 and 3 selected leave room for 4. The inner min keeps the unsigned subtraction from wrapping
  // when the text is already over the limit.
  size_t room = characterLimit > 0
                    ? size_t(characterLimit) -
                          std::min(size_t(characterLimit),
                                   Utf8Length(text_) - (selectionEnd() - selectionStart()))
                    : SIZE_MAX;
  // Whole characters only: a limit never cuts a multi-byte character in half.
  std::string accepted;
  size_t i = 0, count = 0;
  while (i < utf8.size() && count < room) {
    size_t len = 1;
    while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80)
      ++len;
    unsigned char first = static_cast<unsigned char>(utf8[i]);
    // Control characters, such as line breaks and tabs, are dropped and use up no room.
    if (first >= 0x20 && first != 0x7F) {
      accepted.append(utf8.substr(i, len));
      ++count;
    }
    i += len;
  }
  // If nothing was accepted the selection stays, so typing into a full field does not erase it.
  if (!accepted.empty()) ReplaceSelection(accepted);
}

void InputField::Backspace() {
  if (readOnly) return;
  if (!hasSelection()) {
    if (caret_ == 0) return;
    // Selects the character before the caret and lets ReplaceSelection remove it, so deleting
    // takes the same path as typing. Delete does the same with the character after the caret.
    anchor_ = caret_ - 1;
  }
  ReplaceSelection({});
}

void InputField::Delete() {
  if (readOnly) return;
  if (!hasSelection()) {
    if (caret_ >= Utf8Length(text_)) return;
    anchor_ = caret_ + 1;
  }
  ReplaceSelection({});
}

// Moving the caret while the anchor stays put is what makes or extends a selection; without select
// both move together.
void InputField::MoveCaretTo(size_t position, bool select) {
  caret_ = std::min(position, Utf8Length(text_));
  if (!select) anchor_ = caret_;
}

void InputField::MoveCaret(int characters, bool select) {
  if (!select && hasSelection()) {
    // An arrow without Shift collapses the selection to the side it points at.
    MoveCaretTo(characters < 0 ? selectionStart() : selectionEnd());
    return;
  }
  // Signed arithmetic lets a step left from 0 be clamped to 0. In size_t it would wrap and
  // MoveCaretTo would send the caret to the end.
  long long next = (long long)caret_ + characters;
  MoveCaretTo(size_t(std::max(0LL, next)), select);
}

void InputField::SelectAll() {
  anchor_ = 0;
  caret_ = Utf8Length(text_);
}

// Shows one star per character rather than per byte, so caret positions match the real text.
std::string InputField::DisplayText() const {
  return contentType == int(ContentType::Password) ? std::string(Utf8Length(text_), '*') : text_;
}

void InputField::HandleKeys() {
  bool shift = Input::GetKey("Shift");
  if (Input::GetKeyDown("Left")) MoveCaret(-1, shift);
  if (Input::GetKeyDown("Right")) MoveCaret(1, shift);
  if (Input::GetKeyDown("Home")) MoveCaretTo(0, shift);
  if (Input::GetKeyDown("End")) MoveCaretTo(Utf8Length(text_), shift);
  if (Input::GetKey("Control") && Input::GetKeyDown("A")) SelectAll();
  if (Input::GetKeyDown("Backspace")) Backspace();
  if (Input::GetKeyDown("Delete")) Delete();
}

void InputField::Update() {
  if (!focused_) return;
  // A field that becomes disabled during editing ends its edit, which still reports the text
  // through onEndEdit.
  if (!IsInteractable()) {
    EndEdit();
    return;
  }
  // Only frames with typing look for a prompt over the field (a walk of the whole tree), which
  // keeps the focus for later but takes the keys meanwhile.
  if (Input::inputString().empty() && !Input::AnyKeyDown()) return;
  if (!EventSystem::Reachable(*this)) return;
  // Typed text goes in before the keys are handled, so a Backspace in the same frame acts on the
  // text with the new characters.
  if (!Input::inputString().empty()) Type(Input::inputString());
  HandleKeys();
}

// Only the shown text is masked; text_ keeps the real value. The placeholder is visible just while
// the text is empty.
void InputField::Refresh() {
  if (Text* shown = textComponent.get()) shown->text = DisplayText();
  if (Text* hint = placeholder.get()) hint->gameObject()->SetActive(text_.empty());
}

// Registers this module's components, then calls the other UI groups' functions, so one call
// covers them all.
void RegisterUiComponents() {
  Registry::Type<Canvas>("Canvas")
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("overrideSorting", &Canvas::overrideSorting);
  Registry::Type<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  Registry::Type<Image>("Image")
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("sprite", &Image::sprite)
      .Field("overrideSprite", &Image::overrideSprite)
      .Field("imageType", &Image::type)
      .Field("preserveAspect", &Image::preserveAspect)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillAmount", &Image::fillAmount)
      .Field("fillClockwise", &Image::fillClockwise)
      .Field("fillCenter", &Image::fillCenter);
  Registry::Type<SpriteRenderer>("SpriteRenderer")
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX);
  TextFields(Registry::Type<Text>("Text"));
  Registry::Type<Shadow>("Shadow")
      .Field("effectColor", &Shadow::effectColor)
      .Field("effectDistance", &Shadow::effectDistance);
  Registry::Type<RectMask2D>("RectMask2D");
  SelectableFields(Registry::Type<Button>("Button"));
  auto field = Registry::Type<InputField>("InputField");
  SelectableFields(field);
  // Binds "text" to the stored member, not to SetText, so a value written through it skips the
  // clamping, refresh and notification done there.
  field.Field("text", &InputField::text_)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("readOnly", &InputField::readOnly)
      .Field("contentType", &InputField::contentType)
      .Field("caretColor", &InputField::caretColor)
      .Field("selectionColor", &InputField::selectionColor)
      .Field("submitButton", &InputField::submitButton);
  RegisterControls();
  RegisterLayoutComponents();
  RegisterWorldComponents();
  RegisterEffectComponents();
  RegisterMeshComponents();
}

}  // namespace Engine
