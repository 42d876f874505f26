#include "quiz/text_style.h"

#include "engine/core/registry.h"
#include "quiz/quiz.h"

namespace Zelkora {
namespace {

constexpr Engine::Color kWhite{1, 1, 1, 1};
constexpr Engine::Color kBlack{0, 0, 0, 1};

void Style(Engine::Text* text, int size, const scr_scene_quiz_text_style::FontStyle& style) {
  if (!text) return;
  // The chosen size is the size shown: a fitted text neither grows past it nor shrinks below
  // it (a text too tall for its frame scrolls there), so each press shows every text larger.
  text->fontSize = size;
  text->resizeTextMinSize = size;
  text->resizeTextMaxSize = size;
  text->color = style.color;
  if (auto* shadow = text->GetComponent<Engine::Shadow>()) shadow->effectColor = style.shadow;
}

}  // namespace

// The first style is the page's own look (its largest fitted sizes); each press makes the texts
// larger, then the fourth goes back to the first. All four stay
// light on the page's dark frames: a dark grey style would be unreadable there.
const std::array<scr_scene_quiz_text_style::FontStyle, 4> scr_scene_quiz_text_style::styles{{
    {28, 32, kWhite, kBlack},
    {32, 36, kWhite, kBlack},
    {36, 40, kWhite, kBlack},
    {40, 44, kWhite, kBlack},
}};

void scr_scene_quiz_text_style::Awake() {
  if (auto* button = GetComponent<Engine::Button>()) button->onClick += [this] { Change(); };
}

void scr_scene_quiz_text_style::Change() {
  current = (current + 1) % int(styles.size());
  Apply();
  // The larger texts may no longer fit their frames: the page fits them again (scrolling).
  if (scr_scene_quiz* page = scr_scene_quiz::instance.get()) page->RefitTexts();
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
