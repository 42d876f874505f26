#pragma once
// The user-interface components that take part in input: graphics that can be hit by the
// pointer, canvas groups, selectables (buttons, text fields) and texts.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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
  // The pointer came over the object (or a child without a handler of its own), and left it;
  // every handler on the object hears these.
  virtual void OnPointerEnter() {}
  virtual void OnPointerExit() {}
  // Return pressed while this control has the focus.
  virtual void OnSubmit() {}
  // Dragging goes to the first handler up the tree that wants it (sliders, scroll views); a
  // drag that starts cancels the click of the pressed control. Positions in window pixels.
  virtual bool WantsDrag() const { return false; }
  virtual void OnBeginDrag(Vector2 /*screen*/) {}
  virtual void OnDrag(Vector2 /*screen*/, Vector2 /*delta*/) {}
  virtual void OnEndDrag(Vector2 /*screen*/) {}
  // The mouse wheel over the object: positive scrolls up.
  virtual bool WantsScroll() const { return false; }
  virtual void OnScroll(float /*delta*/) {}
};

// The root of a user-interface tree; higher sorting orders draw (and are hit) on top. A canvas
// nested in another tree with overrideSorting takes its subtree out of that tree's order and
// draws it, and lets it take the pointer, by its own sorting order (an element lifted above an
// overlay).
class Canvas : public Behaviour<Canvas> {
 public:
  int sortingOrder = 0;
  bool overrideSorting = false;
  std::string_view TypeName() const override { return "Canvas"; }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }
  // Whether this canvas sorts its subtree apart from the tree it is nested in.
  bool Lifted() const;
  // The enabled canvases, nested ones included.
  static const std::vector<Canvas*>& Enabled();
};

// Lifts an element above the rest (drawing and pointer) by its own canvas, and puts back what
// it changed: the element's own canvas settings, or the canvas it added. Restores on destruction.
class SortingLift {
 public:
  SortingLift() = default;
  SortingLift(const SortingLift&) = delete;
  SortingLift& operator=(const SortingLift&) = delete;
  ~SortingLift() { Restore(); }
  void Lift(GameObject& element, int sortingOrder);
  void Restore();
  bool lifted() const { return bool(canvas_); }

 private:
  Ref<Canvas> canvas_;
  bool added_ = false, savedOverride_ = false, savedEnabled_ = true;
  int savedOrder_ = 0;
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
  // The tint of the control state (set by a selectable's colour transition; not saved).
  Color stateTint;

 protected:
  Graphic() = default;
  Graphic(const Graphic&) = default;
};

class Image : public Behaviour<Image, Graphic> {
 public:
  enum class Type : int { Simple, Sliced, Tiled, Filled };
  enum class FillMethod : int { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  std::string sprite;          // resource path of the sprite; empty draws a plain rectangle
  std::string overrideSprite;  // drawn instead of `sprite` when set (sprite swaps use it)
  Material material;
  Type type = Type::Simple;
  bool preserveAspect = false;
  FillMethod fillMethod = FillMethod::Radial360;
  // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0 bottom, 1 right, 2 top,
  // 3 left (where the sweep starts).
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool fillCenter = true;
  std::string_view TypeName() const override { return "Image"; }
  const std::string& activeSprite() const {
    return overrideSprite.empty() ? sprite : overrideSprite;
  }
};

class Text : public Behaviour<Text, Graphic> {
 public:
  enum class FontStyle : int { Normal, Bold, Italic, BoldAndItalic };
  Text() { raycastTarget = false; }
  std::string text;
  std::string font;  // resource path of a font file; empty uses the system's DejaVu Sans
  int fontSize = 28;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  std::string alignment = "MiddleCenter";
  bool richText = true;
  // Best fit: the largest size from resizeTextMinSize to resizeTextMaxSize that fits the box.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  std::string_view TypeName() const override { return "Text"; }
  // The text as shown, without rich-text tags.
  std::string PlainText() const;
};

// Draws the texts (or images) of its object once more, offset and in its own colour.
class Shadow : public Behaviour<Shadow> {
 public:
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};  // canvas units, y up
  std::string_view TypeName() const override { return "Shadow"; }
};

// Clips what its object's subtree draws to its rectangle (scroll view viewports).
class RectMask2D : public Behaviour<RectMask2D> {
 public:
  std::string_view TypeName() const override { return "RectMask2D"; }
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
// Its target graphic shows the state: tinted by a colour or swapped to a state's sprite.
class Selectable : public Component, public PointerHandler {
 public:
  enum class Transition : int { None, ColorTint, SpriteSwap };
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Ref<Graphic> targetGraphic;
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
  std::string highlightedSprite, pressedSprite, selectedSprite, disabledSprite;

  bool IsInteractable() const;
  State CurrentState() const;
  void LateUpdate() override { ApplyState(); }
  // Shows the current state on the target graphic.
  void ApplyState();

 protected:
  Selectable() = default;
  Selectable(const Selectable& o) = default;
};

class Button : public Behaviour<Button, Selectable> {
 public:
  Event<void()> onClick;
  std::string_view TypeName() const override { return "Button"; }
  void OnPointerClick() override { Press(); }
  void OnSubmit() override { Press(); }
  void Press();
};

// A one-line text field. Typing replaces the selection or inserts at the caret; arrows, Home
// and End move the caret (with Shift they select), Backspace and Delete remove whole
// characters, Return ends the edit (and presses the form's default button, when set). Positions
// count characters, not bytes.
class InputField : public Behaviour<InputField, Selectable> {
 public:
  enum class ContentType { Standard, Password };
  Ref<Text> textComponent;  // shows the text (or its mask)
  Ref<Text> placeholder;    // shown while empty
  int characterLimit = 0;   // in characters; 0 = no limit
  bool readOnly = false;
  int contentType = 0;  // 0 standard, 1 password
  Color caretColor{0.2f, 0.2f, 0.2f, 1};
  Color selectionColor{0.66f, 0.81f, 1, 0.75f};
  // The form's default action: Return in this field ends the edit and presses it.
  Ref<Button> submitButton;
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
  // Player edits at the caret (replacing the selection).
  void Type(std::string_view utf8);
  void Backspace();
  void Delete();
  // Caret moves; `select` extends the selection from its anchor.
  void MoveCaret(int characters, bool select = false);
  void MoveCaretTo(size_t position, bool select = false);
  void SelectAll();
  size_t caretPosition() const { return caret_; }
  size_t selectionStart() const { return std::min(caret_, anchor_); }
  size_t selectionEnd() const { return std::max(caret_, anchor_); }
  bool hasSelection() const { return caret_ != anchor_; }
  // The text the text component shows (the mask in password mode).
  std::string DisplayText() const;

  void OnPointerClick() override { Focus(); }
  void OnSubmit() override;
  void Start() override { Refresh(); }
  void Update() override;

 private:
  friend void RegisterUiComponents();
  void Refresh();
  void ReplaceSelection(std::string_view utf8);
  void HandleKeys();
  std::string text_;
  size_t caret_ = 0, anchor_ = 0;
  bool focused_ = false;
};

// Counts UTF-8 characters (code points).
size_t Utf8Length(std::string_view text);
// The byte offset of character `index` (the size when past the end).
size_t Utf8Offset(std::string_view text, size_t index);

// Registers the layout names and fields of these components.
void RegisterUiComponents();

}  // namespace Engine
