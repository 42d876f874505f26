#include "engine/ui/widgets.h"

#include "engine/core/registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input.h"

namespace Engine {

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
  for (GameObject* o = gameObject(); o; o = o->parent()) {
    auto* group = o->GetComponent<CanvasGroup>();
    if (!group || !group->isActiveAndEnabled()) continue;
    if (!group->interactable) return false;
    if (group->ignoreParentGroups) break;
  }
  return true;
}

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

void InputField::SetTextWithoutNotify(std::string text) {
  text_ = std::move(text);
  Refresh();
}

void InputField::SetText(std::string text) {
  if (text == text_) return;
  SetTextWithoutNotify(std::move(text));
  onValueChanged.Invoke(text_);
}

void InputField::Focus() {
  if (!IsInteractable()) return;
  focused_ = true;
  EventSystem::SetFocus(this);
}

void InputField::EndEdit() {
  if (!focused_) return;
  focused_ = false;
  if (EventSystem::focused() == this) EventSystem::SetFocus(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::Type(std::string_view utf8) {
  if (readOnly || utf8.empty()) return;
  std::string next = text_;
  // Whole characters only: a limit never cuts a multi-byte character in half.
  size_t i = 0;
  while (i < utf8.size()) {
    size_t len = 1;
    while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80)
      ++len;
    if (characterLimit > 0 && Utf8Length(next) >= size_t(characterLimit)) break;
    unsigned char first = static_cast<unsigned char>(utf8[i]);
    if (first >= 0x20 && first != 0x7F) next.append(utf8.substr(i, len));
    i += len;
  }
  SetText(std::move(next));
}

void InputField::Backspace() {
  if (readOnly || text_.empty()) return;
  std::string next = text_;
  size_t cut = next.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;
  next.erase(cut);
  SetText(std::move(next));
}

void InputField::Update() {
  if (!focused_) return;
  if (!IsInteractable()) {
    EndEdit();
    return;
  }
  if (!Input::inputString().empty()) Type(Input::inputString());
  if (Input::GetKeyDown("Backspace")) Backspace();
}

void InputField::Refresh() {
  if (Text* shown = textComponent.get()) {
    shown->text =
        contentType == int(ContentType::Password) ? std::string(Utf8Length(text_), '*') : text_;
  }
  if (Text* hint = placeholder.get()) hint->gameObject()->SetActive(text_.empty());
}

void RegisterUiComponents() {
  Registry::Type<Canvas>("Canvas").Field("sortingOrder", &Canvas::sortingOrder);
  Registry::Type<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  Registry::Type<Image>("Image")
      .Field("color", &Image::color)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("sprite", &Image::sprite);
  Registry::Type<SpriteRenderer>("SpriteRenderer")
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder)
      .Field("flipX", &SpriteRenderer::flipX);
  Registry::Type<Text>("Text")
      .Field("text", &Text::text)
      .Field("color", &Text::color)
      .Field("raycastTarget", &Text::raycastTarget)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText);
  Registry::Type<Button>("Button").Field("interactable", &Button::interactable);
  Registry::Type<InputField>("InputField")
      .Field("interactable", &InputField::interactable)
      .Field("text", &InputField::text_)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("readOnly", &InputField::readOnly)
      .Field("contentType", &InputField::contentType);
}

}  // namespace Engine
