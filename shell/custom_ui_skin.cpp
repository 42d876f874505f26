/*
 * Resolves skin element names to presets and applies them to the registered objects. Load calls
 * LoadPresets when the skin changes: it parses the configuration of the skin and of "default",
 * lists their files and fills the static elements map through Preset. SetSkin then looks up the
 * object's own element name and styles its image, texts, shadows and insets. The name lists set by
 * UISkin::Init must be filled before that, since only listed names get a preset.
 */
#include "shell/custom_ui_skin.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/widgets.h"

namespace Corvix {
namespace {

using nlohmann::json;

struct ElementConfig {
  std::vector<std::string> names;
  json values;  // the entry as written; absent keys take their defaults
};

struct SkinConfig {
  std::string skinName;
  std::vector<ElementConfig> elements;
  std::vector<std::string> sprites, fonts;  // resource paths found in the skin's folder
};

std::vector<Engine::Ref<CustomUISkin>>& Registered() {
  static std::vector<Engine::Ref<CustomUISkin>> list;
  return list;
}

// A missing, empty or malformed configuration reads as an empty one.
SkinConfig Parse(const std::string& skin) {
  SkinConfig config;
  auto text = Engine::Resources::LoadText(CustomUISkin::path + skin + "/config", true);
  if (!text || text->empty()) return config;
  // Malformed text gives a discarded value instead of an exception, so it is logged below as not
  // being an object. A missing or empty text has already returned without that message.
  json root = json::parse(*text, nullptr, false);
  if (!root.is_object()) {
    Engine::LogError("Skin configuration is not a JSON object", skin);
    return config;
  }
  if (root.contains("skinName") && root["skinName"].is_string())
    config.skinName = root["skinName"].get<std::string>();
  if (root.contains("elements") && root["elements"].is_array())
    for (auto& entry : root["elements"]) {
      if (!entry.is_object()) continue;
      ElementConfig e{{}, entry};
      if (entry.contains("names") && entry["names"].is_array())
        for (auto& n : entry["names"])
          if (n.is_string()) e.names.push_back(n.get<std::string>());
      config.elements.push_back(std::move(e));
    }
  return config;
}

void FindFiles(SkinConfig& config) {
  // The folder comes from the skinName inside the configuration, not from the name given to Load.
  // Without a skinName it is "UI Skins" itself, once the trailing slash is gone.
  std::string folder = CustomUISkin::path + config.skinName;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  config.sprites = Engine::Resources::List(folder, {".png", ".jpg", ".jpeg"});
  config.fonts = Engine::Resources::List(folder, {".ttf", ".otf"});
}

// Cuts only the folder: "UI Skins/x/box_1" gives "box_1", and an extension, if there is one,
// stays.
std::string Stem(const std::string& resource) {
  size_t slash = resource.rfind('/');
  return slash == std::string::npos ? resource : resource.substr(slash + 1);
}

// The entry for a name: the first naming it, else the first catch-all of its kind.
const ElementConfig* EntryFor(const SkinConfig& config, const std::string& name,
                              const std::string& catchAll) {
  for (auto& e : config.elements)
    if (std::find(e.names.begin(), e.names.end(), name) != e.names.end()) return &e;
  // A catch-all counts only as the first of an entry's names, and it is tried after all exact
  // names, so its place in the file does not matter to them. The result points into `config` and
  // is valid only as long as that is.
  for (auto& e : config.elements)
    if (!e.names.empty() && (e.names[0] == catchAll || e.names[0] == "all")) return &e;
  return nullptr;
}

// An absent key takes the `absent` text, which is parsed like a written one; `invalid` is used
// only when the text does not parse.
Engine::Color ColorOf(const json& values, const char* key, const char* absent,
                      Engine::Color invalid) {
  std::string text = absent;
  if (values.contains(key)) text = values[key].is_string() ? values[key].get<std::string>() : "";
  auto parsed = Engine::ParseHtmlColor(text);
  return parsed ? *parsed : invalid;
}

// A value that is not an array takes the fallback, but an array replaces it entirely: [] gives no
// numbers and so zero insets, not the fallback. Entries that are not numbers are dropped before
// the count decides the form, so ["a", 3, 4] is read as [3, 4].
Insets InsetsOf(const json& values, const char* key, int fallback) {
  std::vector<int> numbers{fallback};
  if (values.contains(key) && values[key].is_array()) {
    numbers.clear();
    for (auto& v : values[key])
      if (v.is_number()) numbers.push_back(v.get<int>());
  }
  return Insets::FromArray(numbers);
}

// The sprites named `file` or `file_1` to `file_3`.
std::vector<std::string> SpritesNamed(const std::vector<std::string>& sprites,
                                      const std::string& file) {
  // Keeps the order of the list. StyleImage gives each sprite its role by position, so the base
  // must come first and _1 to _3 after it.
  std::vector<std::string> out;
  for (auto& s : sprites) {
    std::string stem = Stem(s);
    if (stem == file || stem == file + "_1" || stem == file + "_2" || stem == file + "_3")
      out.push_back(s);
  }
  return out;
}

// Builds the style of one element, taking its entry, font and sprites each from the skin first and
// from the default skin otherwise.
Element Preset(const std::string& name, bool text, const SkinConfig& skin,
               const SkinConfig& fallback) {
  bool icon = std::find(CustomUISkin::Icons.begin(), CustomUISkin::Icons.end(), name) !=
              CustomUISkin::Icons.end();
  std::string catch_all = text ? "all_texts" : icon ? "all_icons" : "all_images";
  const ElementConfig* entry = EntryFor(skin, name, catch_all);
  // The default's entry is used only when the skin has neither the name nor a catch-all for it.
  // Entries are not merged: a key absent from the skin's entry takes the built-in value below, not
  // the default skin's.
  if (!entry) entry = EntryFor(fallback, name, catch_all);
  // Static so that the reference `v` has a lasting object to refer to when no entry was found.
  static const json kEmpty = json::object();
  const json& v = entry ? entry->values : kEmpty;
  Element e;
  e.name = name;
  e.color = ColorOf(v, "color", "white", {1, 1, 1, 1});
  e.fontColor = ColorOf(v, "fontColor", "#323232FF", {0.2f, 0.2f, 0.2f, 1});
  e.shadowColor = ColorOf(v, "shadowColor", "#0000", {1, 1, 1, 0});
  e.shadowDistance = {2, -2};
  if (v.contains("shadowOffset") && v["shadowOffset"].is_array()) {
    // Fewer than two numbers read as no distance.
    const json& s = v["shadowOffset"];
    bool two = s.size() >= 2 && s[0].is_number() && s[1].is_number();
    e.shadowDistance =
        two ? Engine::Vector2{s[0].get<float>(), s[1].get<float>()} : Engine::Vector2{0, 0};
  }
  e.offset = InsetsOf(v, "offset", 0);
  e.sprite_border = InsetsOf(v, "sprite_border", 8);
  e.border = InsetsOf(v, "border", 8);
  // With "fileName", several elements can share one file; otherwise the element's own name is
  // looked for.
  std::string file =
      v.contains("fileName") && v["fileName"].is_string() ? v["fileName"].get<std::string>() : name;
  if (text) {
    // The skin's fonts are searched before the default's. If neither has the file, the font path
    // stays empty.
    for (auto* fonts : {&skin.fonts, &fallback.fonts}) {
      auto it = std::find_if(fonts->begin(), fonts->end(),
                             [&](const std::string& f) { return Stem(f) == file; });
      if (it != fonts->end()) {
        e.font = *it;
        break;
      }
    }
    return e;
  }
  e.sprites = SpritesNamed(skin.sprites, file);
  // The set is replaced as a whole: a skin with only "box" and "box_1" does not get "box_2" from
  // the default.
  if (e.sprites.empty()) e.sprites = SpritesNamed(fallback.sprites, file);
  if (e.sprites.empty()) Engine::LogError("Missing sprite " + file + " in default skin.");
  return e;
}

Engine::Shadow* ShadowOn(Engine::GameObject& object) {
  auto* shadow = object.GetComponent<Engine::Shadow>();
  return shadow ? shadow : object.AddComponent<Engine::Shadow>();
}

void StyleImage(Engine::GameObject& object, const Element& e) {
  auto* image = object.GetComponent<Engine::Image>();
  if (!image) return;
  // A simple image becomes sliced unless it must keep its aspect; other types are left as they
  // are.
  if (image->type == Engine::Image::Type::Simple && !image->preserveAspect)
    image->type = Engine::Image::Type::Sliced;
  if (e.sprites.empty())
    Engine::LogError(e.name + " Length: " + std::to_string(e.sprites.size()));
  else
    image->sprite = e.sprites[0];
  // Applied even when no sprite was found; the image then keeps its previous sprite in the new
  // colour.
  image->color = e.color;
  auto* control = object.GetComponent<Engine::Selectable>();
  if (!control) return;
  // Swapping needs all four sprites: base, highlighted and selected, pressed, disabled. With
  // fewer, the control shows its states by tint.
  if (e.sprites.size() >= 4) {
    control->transition = Engine::Selectable::Transition::SpriteSwap;
    control->highlightedSprite = control->selectedSprite = e.sprites[1];
    control->pressedSprite = e.sprites[2];
    control->disabledSprite = e.sprites[3];
  } else {
    control->transition = Engine::Selectable::Transition::ColorTint;
  }
}

}  // namespace

// Right and top are negated because they move the upper corner, so positive numbers draw all edges
// inward: [10, 4] gives left 10, right -10, top -4 and bottom 4.
Insets Insets::FromArray(const std::vector<int>& v) {
  auto f = [&](size_t i) { return float(v[i]); };
  switch (v.size()) {
    case 4:
      return {f(0), -f(1), -f(2), f(3)};
    case 2:
      return {f(0), -f(0), -f(1), f(1)};
    case 1:
      return {f(0), -f(0), -f(0), f(0)};
    default:
      return {};
  }
}

// Sets size and position rather than adding to them, so styling the same object again does not
// shrink it further.
void ApplyInsets(Engine::RectTransform& rect, const Insets& insets) {
  float lower[2] = {insets.left, insets.bottom}, upper[2] = {insets.right, insets.top};
  for (int axis = 0; axis < 2; ++axis) {
    float& a_min = axis ? rect.anchorMin.y : rect.anchorMin.x;
    float& a_max = axis ? rect.anchorMax.y : rect.anchorMax.x;
    // With equal anchors the rectangle has a fixed size on this axis, and sizeDelta is that size
    // itself; writing an inset there would destroy it.
    if (a_min == a_max) continue;
    float pivot = axis ? rect.pivot.y : rect.pivot.x;
    // The size is relative to the span between the anchors, and the position is that of the pivot.
    // Left 10 and right -20 give 10 narrower edges on one side and 20 on the other: size -30 and,
    // with pivot 0.5, position 10 - 15 = -5.
    float size = upper[axis] - lower[axis];
    (axis ? rect.sizeDelta.y : rect.sizeDelta.x) = size;
    (axis ? rect.anchoredPosition.y : rect.anchoredPosition.x) = lower[axis] + size * pivot;
  }
}

std::vector<std::string> CustomUISkin::Images() {
  std::vector<std::string> out = images;
  for (auto& icon : Icons)
    if (std::find(out.begin(), out.end(), icon) == out.end()) out.push_back(icon);
  return out;
}

std::vector<std::string> CustomUISkin::AllElements() {
  std::vector<std::string> out = Images();
  for (auto& t : Texts)
    if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  return out;
}

std::vector<CustomUISkin*> CustomUISkin::instances() {
  std::vector<CustomUISkin*> out;
  for (auto& ref : Registered())
    if (ref) out.push_back(ref.get());
  return out;
}

bool CustomUISkin::LoadPresets(const std::string& skin) {
  SkinConfig config = Parse(skin), fallback = Parse("default");
  FindFiles(config);
  FindFiles(fallback);
  // Checked before anything is changed, so a failed load leaves the previous presets in place.
  if (config.sprites.empty() && config.fonts.empty()) {
    Engine::LogError("No elements in '" + skin + "' skin folder.");
    return false;
  }
  elements.clear();
  for (auto& name : Images()) elements[name] = Preset(name, false, config, fallback);
  for (auto& name : Texts) elements[name] = Preset(name, true, config, fallback);
  Current = skin;
  // Listeners run with Current and the presets already new, but before Load restyles the objects.
  OnSkinChange.Invoke(skin);
  return true;
}

void CustomUISkin::Load(const std::string& skin, const std::vector<CustomUISkin*>& targets) {
  // An empty Current differs from any name, so the first Load always resolves the presets.
  if (skin != Current && !LoadPresets(skin)) return;
  // Either choice gives the loop its own copy of the list, so an object that registers or leaves
  // during the restyling does not disturb it.
  for (CustomUISkin* target : targets.empty() ? instances() : targets)
    if (target) target->SetSkin();
}

void CustomUISkin::Reload(const std::string& skin, const std::vector<CustomUISkin*>& targets) {
  // If the load then fails, Current stays empty and the next SetSkin tries "default".
  Current.reset();
  Load(skin, targets);
}

void CustomUISkin::SetSkin() {
  if (!Current && !LoadPresets("default")) return;
  auto it = elements.find(element);
  if (it == elements.end()) {
    Engine::LogError("Error loading element " + element + " on skin " + *Current);
    return;
  }
  const Element& e = it->second;
  Engine::GameObject& object = *gameObject();
  if (auto* text = object.GetComponent<Engine::Text>()) {
    text->font = e.font;
    ShadowOn(object)->effectDistance = e.shadowDistance;
  }
  StyleImage(object, e);
  // The font and shadow colours go to the texts on the applyBorder object or, without one, on the
  // direct children; deeper descendants are not reached.
  std::vector<Engine::GameObject*> holders;
  if (Engine::RectTransform* border = applyBorder.get()) {
    holders.push_back(border->gameObject());
  } else {
    for (auto& child : object.children()) holders.push_back(child.get());
  }
  for (Engine::GameObject* holder : holders)
    for (auto* text : holder->GetComponents<Engine::Text>()) {
      text->color = e.fontColor;
      Engine::Shadow* shadow = ShadowOn(*holder);
      shadow->effectColor = e.shadowColor;
      shadow->effectDistance = e.shadowDistance;
    }
  if (applyOffset)
    if (Engine::RectTransform* own = object.rectTransform()) ApplyInsets(*own, e.offset);
  if (Engine::RectTransform* border = applyBorder.get()) ApplyInsets(*border, e.border);
}

void CustomUISkin::Start() {
  // Registered before styling, so the object takes part in a later Load without targets even if
  // its element is not found now.
  Registered().push_back(this);
  SetSkin();
}

void CustomUISkin::OnDestroy() {
  // Also drops references that have become empty.
  std::erase_if(Registered(),
                [this](const Engine::Ref<CustomUISkin>& r) { return !r || r.get() == this; });
}

void RegisterSkinComponents() {
  Engine::Registry::Type<CustomUISkin>("CustomUISkin")
      .Field("element", &CustomUISkin::element)
      .Field("applyBorder", &CustomUISkin::applyBorder)
      .Field("applyOffset", &CustomUISkin::applyOffset);
}

}  // namespace Corvix

namespace HiddenClasses {

// A name in none of these lists gets no preset, and SetSkin logs an error for it. Membership of
// Icons also decides whether "all_icons" or "all_images" is the catch-all.
void UISkin::Init() {
  using Corvix::CustomUISkin;
  CustomUISkin::images = {"box", "ribbon", "label", "label_selected", "label_right", "label_wrong",
                          "yes", "no",     "ok",    "background"};
  CustomUISkin::Icons = {"checkbox", "checkmark",  "icon",         "ico_sword", "ico_info",
                         "ico_list", "ico_logout", "ico_settings", "ico_back",  "ico_ranking"};
  CustomUISkin::Texts = {"text", "title", "mini"};
}

}  // namespace HiddenClasses
