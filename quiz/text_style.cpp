#include "quiz/text_style.h"

#include "engine/core/registry.h"

namespace Zelkora {
namespace {

constexpr Engine::Color kWhite{1, 1, 1, 1};
constexpr Engine::Color kBlack{0, 0, 0, 1};
constexpr Engine::Color kGrey{0.2f, 0.2f, 0.2f, 1};

void Style(Engine::Text* text, int size, const scr_scene_quiz_text_style::FontStyle& style) {
  if (!text) return;
  text->fontSize = size;
  text->resizeTextMinSize = size;
  text->color = style.color;
  if (auto* shadow = text->GetComponent<Engine::Shadow>()) shadow->effectColor = style.shadow;
}

}  // namespace

const std::array<scr_scene_quiz_text_style::FontStyle, 4> scr_scene_quiz_text_style::styles{{
    {20, 30, kWhite, kBlack},
    {32, 40, kWhite, kBlack},
    {20, 30, kGrey, kWhite},
    {32, 40, kGrey, kWhite},
}};

void scr_scene_quiz_text_style::Awake() {
  if (auto* button = GetComponent<Engine::Button>()) button->onClick += [this] { Change(); };
}

void scr_scene_quiz_text_style::Change() {
  current = (current + 1) % int(styles.size());
  Apply();
}

void scr_scene_quiz_text_style::Apply() {
  const FontStyle& style = styles[current];
  for (const auto& text : texts) Style(text.get(), style.textSize, style);
  for (const auto& title : titles) Style(title.get(), style.titleSize, style);
}

void RegisterTextStyle() {
  Engine::Registry::Type<scr_scene_quiz_text_style>("scr_scene_quiz_text_style")
      .Field("titles", &scr_scene_quiz_text_style::titles)
      .Field("texts", &scr_scene_quiz_text_style::texts)
      .Field("current", &scr_scene_quiz_text_style::current);
}

}  // namespace Zelkora
