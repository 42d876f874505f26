#pragma once
// Interchangeable looks: each styled object names a skin element ("box", "title", ...); loading
// a skin resolves every element name to a preset (sprites, colours, font, shadow, insets) from
// the skin's folder under "UI Skins/" and restyles every registered object at once.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace Corvix {

// Offsets of a rectangle's edges: left and bottom move the lower corner, right and top the upper.
struct Insets {
  float left = 0, right = 0, top = 0, bottom = 0;
  // [a, b, c, d] → left a, right −b, top −c, bottom d; [x, y] → x, −x, −y, y; [v] → v, −v, −v,
  // v; any other length → zero.
  static Insets FromArray(const std::vector<int>& values);
  bool operator==(const Insets&) const = default;
};

// The resolved style of one element name in the current skin.
struct Element {
  std::string name;
  Insets offset, border, sprite_border;
  std::vector<std::string> sprites;  // resource paths: base, then _1, _2, _3
  Engine::Color color, fontColor, shadowColor;
  std::string font;  // resource path; empty when the skin has none
  Engine::Vector2 shadowDistance;
};

class CustomUISkin : public Engine::Behaviour<CustomUISkin> {
 public:
  static inline const std::string path = "UI Skins/";
  static inline std::optional<std::string> Current;
  static inline std::vector<std::string> images, Icons, Texts;
  static inline std::map<std::string, Element> elements;
  static inline Engine::Event<void(const std::string&)> OnSkinChange;

  // The images list followed by the icons not already in it.
  static std::vector<std::string> Images();
  static std::vector<std::string> AllElements();
  // Loads `skin` unless it is current, then restyles `targets` (every registered object when
  // empty).
  static void Load(const std::string& skin, const std::vector<CustomUISkin*>& targets = {});
  // Forgets the current skin first.
  static void Reload(const std::string& skin, const std::vector<CustomUISkin*>& targets = {});
  static std::vector<CustomUISkin*> instances();

  std::string element;
  Engine::Ref<Engine::RectTransform> applyBorder;
  bool applyOffset = false;

  std::string_view TypeName() const override { return "CustomUISkin"; }
  // Restyles this object from the current skin (loading "default" when none is loaded).
  void SetSkin();
  void Start() override;
  void OnDestroy() override;

 private:
  // Resolves the presets of `skin`; false when the skin folder has neither sprites nor fonts.
  static bool LoadPresets(const std::string& skin);
};

// Applies an inset to a rectangle on each axis on which it stretches.
void ApplyInsets(Engine::RectTransform& rect, const Insets& insets);

void RegisterSkinComponents();

}  // namespace Corvix

namespace HiddenClasses {

struct UISkin {
  // The game's element vocabulary; run once at program start, before any skin loads.
  static void Init();
};

}  // namespace HiddenClasses
