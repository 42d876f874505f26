#include "quiz/text_fit.h"

#include "engine/core/log.h"
#include "engine/ui/ui_layout.h"

namespace Zelkora::QuizTextFit {
namespace {

// The parts around a fitted text: its column (the parent, with the layout group and the size
// fitter), the frame the column sits in (the grandparent) and the scroll area holding the frame.
struct TextFrame {
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::GameObject> column, frame;
  Engine::Ref<Engine::ScrollRect> scroll;
  Engine::Ref<Engine::VerticalLayoutGroup> group;
  Engine::Ref<Engine::ContentSizeFitter> fitter;

  bool Whole() const {
    return text && text->gameObject()->rectTransform() && column && column->rectTransform() &&
           frame && frame->rectTransform() && scroll && group && fitter;
  }
};

TextFrame FrameOf(Engine::Text* text) {
  TextFrame f;
  f.text = text;
  Engine::GameObject* column = text ? text->gameObject()->parent() : nullptr;
  Engine::GameObject* frame = column ? column->parent() : nullptr;
  Engine::GameObject* area = frame ? frame->parent() : nullptr;
  f.column = column;
  f.frame = frame;
  if (area) f.scroll = area->GetComponent<Engine::ScrollRect>();
  if (column) {
    f.group = column->GetComponent<Engine::VerticalLayoutGroup>();
    f.fitter = column->GetComponent<Engine::ContentSizeFitter>();
  }
  return f;
}

float Height(const Engine::GameObject& object) {
  return object.rectTransform()->WorldRect().height;
}

void Stretch(Engine::RectTransform& rect) {
  rect.anchorMin = {0, 0};
  rect.anchorMax = {1, 1};
  rect.sizeDelta = {0, 0};
  rect.anchoredPosition = {0, 0};
}

// The text at its own size in a column the layout sizes to it, not scrolling yet.
void BeginFit(const TextFrame& f) {
  f.text->resizeTextForBestFit = false;
  f.group->SetEnabled(true);
  f.fitter->SetEnabled(true);
  f.scroll->vertical = false;
  // A new text starts at its top, wherever the last one was scrolled to.
  f.scroll->StopMovement();
  f.column->rectTransform()->anchoredPosition = {0, 0};
}

// Once laid out: a text too tall for its frame scrolls there; any other fills the frame at
// the size that fits.
void EndFit(const TextFrame& f, float margin) {
  const float room = Height(*f.frame) - margin;
  if (Height(*f.text->gameObject()) > room) {
    f.scroll->vertical = true;
    return;
  }
  f.text->resizeTextForBestFit = true;
  f.group->SetEnabled(false);
  f.fitter->SetEnabled(false);
  Stretch(*f.column->rectTransform());
  Stretch(*f.text->gameObject()->rectTransform());
}

}  // namespace

Engine::Routine Fit(Engine::Ref<Engine::Text> text, float margin, std::function<bool()> stale) {
  const TextFrame parts = FrameOf(text.get());
  if (!parts.Whole()) {
    Engine::LogWarning("Quiz text without its scrolling frame",
                       text ? text->gameObject()->Path() : "");
    if (text) text->resizeTextForBestFit = true;
    co_return;
  }
  BeginFit(parts);
  co_await Engine::EndOfFrame();  // the frame's layout pass sizes the column to the text
  if (stale() || !parts.Whole()) co_return;
  EndFit(parts, margin);
}

}  // namespace Zelkora::QuizTextFit
