#pragma once
// The user-interface components that take part in input: graphics that can be hit by the
// pointer, canvas groups, selectables (buttons, text fields) and texts.

#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/material.h"
#include "engine/core/object.h"

namespace Engine {

// Receives pointer events that reach its object (or bubble up from a child).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown() {}
  virtual void OnPointerUp() {}
  virtual void OnPointerClick() {}
  // Return pressed while this control has the focus.
  virtual void OnSubmit() {}
};

// The root of a user-interface tree; higher sorting orders draw (and are hit) on top.
class Canvas : public Behaviour<Canvas> {
 public:
  int sortingOrder = 0;
  std::string_view TypeName() const override { return "Canvas"; }
};

// Fades and locks a subtree: `alpha` multiplies the drawn opacity, `interactable` false locks
// its controls, `blocksRaycasts` false lets the pointer through.
class CanvasGroup : public Behaviour<CanvasGroup> {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;
  std::string_view TypeName() const override { return "CanvasGroup"; }
};

// Something drawn in a rectangle that the pointer can hit.
class Graphic : public Component {
 public:
  Color color;
  bool raycastTarget = true;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
};

class Image : public Behaviour<Image, Graphic> {
 public:
  std::string sprite;  // resource path of the sprite; empty draws a plain rectangle
  Material material;
  std::string_view TypeName() const override { return "Image"; }
};

class Text : public Behaviour<Text, Graphic> {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  int fontSize = 28;
  std::string alignment = "MiddleCenter";
  bool richText = true;
  std::string_view TypeName() const override { return "Text"; }
  // The text as shown, without rich-text tags.
  std::string PlainText() const;
};

// A sprite drawn in the world (not in a canvas), ordered by sorting layer order then position.
class SpriteRenderer : public Behaviour<SpriteRenderer> {
 public:
  std::string sprite;
  Color color;
  int sortingOrder = 0;
  bool flipX = false;
  Material material;
  std::string_view TypeName() const override { return "SpriteRenderer"; }
};

// Removes <b>, <i>, <color=...>, <size=...> and their closing tags.
std::string StripRichText(std::string_view text);

// A control the player can use; `interactable` false (here or in a canvas group above) locks it.
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  bool IsInteractable() const;

 protected:
  Selectable() = default;
  Selectable(const Selectable& o) : Component(o), interactable(o.interactable) {}
};

class Button : public Behaviour<Button, Selectable> {
 public:
  Event<void()> onClick;
  std::string_view TypeName() const override { return "Button"; }
  void OnPointerClick() override { Press(); }
  void OnSubmit() override { Press(); }
  void Press();
};

// A one-line text field. Typing replaces or inserts at the caret; Return ends the edit.
class InputField : public Behaviour<InputField, Selectable> {
 public:
  enum class ContentType { Standard, Password };
  Ref<Text> textComponent;  // shows the text (or its mask)
  Ref<Text> placeholder;    // shown while empty
  int characterLimit = 0;   // in characters; 0 = no limit
  bool readOnly = false;
  int contentType = 0;  // 0 standard, 1 password
  Event<void(const std::string&)> onValueChanged;
  Event<void(const std::string&)> onEndEdit;

  std::string_view TypeName() const override { return "InputField"; }
  const std::string& text() const { return text_; }
  // Sets the text as code does: notifies onValueChanged when it changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  bool isFocused() const { return focused_; }
  void Focus();
  // Ends the edit: onEndEdit, focus lost.
  void EndEdit();
  // Player edits: insert at the end (the caret stays at the end), remove the last character.
  void Type(std::string_view utf8);
  void Backspace();

  void OnPointerClick() override { Focus(); }
  void OnSubmit() override { EndEdit(); }
  void Start() override { Refresh(); }
  void Update() override;

 private:
  friend void RegisterUiComponents();
  void Refresh();
  std::string text_;
  bool focused_ = false;
};

// Counts UTF-8 characters (code points).
size_t Utf8Length(std::string_view text);

// Registers the layout names and fields of these components.
void RegisterUiComponents();

}  // namespace Engine
