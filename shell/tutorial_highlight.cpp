/*
 * Plays guided tours over a screen. Start, a screen shown again or a newly reached condition leads
 * to TryPlay, which builds the overlay, lifts the tour above it and shows the first page; Next,
 * Prev and Close then turn or end the pages. Finish takes the overlay down and lets the other
 * tours try. The shared `tutorial` handle keeps a second tour from starting, while each tour's
 * `overlay_` tells whether it is the one playing. Present holds raw pointers, so a tour enters it
 * in Awake and must leave it in OnDestroy.
 */
#include "shell/tutorial_highlight.h"

#include <algorithm>

#include "corvix/event_trigger.h"
#include "corvix/prefs.h"
#include "corvix/templates.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace Zelkora {
namespace {

// Orders above the tour's layer: the page's elements over the overlay, the pages and the
// controls over them.
constexpr int kLifted = 1, kOnTop = 2;

// Looks at each child's own flag, so the current page is still found while the tour's screen is
// hidden. The first active child wins, and `index` stays untouched when there is none.
Engine::GameObject* ShownChild(Engine::GameObject* t, size_t* index = nullptr) {
  for (size_t i = 0; i < t->childCount(); ++i)
    if (t->child(i)->activeSelf()) {
      if (index) *index = i;
      return t->child(i);
    }
  return nullptr;
}

void SetText(Engine::GameObject* root, std::string_view path, const std::string& text) {
  if (auto* label = Corvix::Extensions::Find<Engine::Text>(root, path)) label->text = text;
}

// A control at the bottom of the screen moves to the top (and back).
void MirrorVertically(Engine::GameObject* object) {
  // Both anchors are read before either is written, since each new value comes from the other one.
  // Anchors 0 to 0.2 with pivot 0 and offset 30 become 0.8 to 1, pivot 1 and offset -30; a second
  // call brings them back.
  Engine::RectTransform* rect = object ? object->rectTransform() : nullptr;
  if (!rect) return;
  const float low = rect->anchorMin.y, high = rect->anchorMax.y;
  rect->anchorMin.y = 1 - high;
  rect->anchorMax.y = 1 - low;
  rect->pivot.y = 1 - rect->pivot.y;
  rect->anchoredPosition.y = -rect->anchoredPosition.y;
}

// The comparisons are strict, so rectangles that only touch do not overlap: one spanning 0 to 10
// and one starting at 10 give false.
bool Overlap(const Engine::Rect& a, const Engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// Each lift is a separate heap object, so it keeps its address when the vector grows.
void OwnLifts::Lift(Engine::GameObject& element, int sortingOrder) {
  lifts_.push_back(std::make_unique<Engine::SortingLift>());
  lifts_.back()->Lift(element, sortingOrder);
}

void TutorialHightlightUI_Page::OnEnable() {
  // Drops lifts left from an earlier showing, so that no element is lifted twice by the same page.
  lifts_.RestoreAll();
  for (const auto& ref : objectToHighlight)
    if (Engine::GameObject* element = ref.get())
      lifts_.Lift(*element, TutorialHightlightUI::highlightLayerId + kLifted);
}

std::vector<TutorialHightlightUI*>& TutorialHightlightUI::Present() {
  static std::vector<TutorialHightlightUI*> tours;
  return tours;
}

// The static fields outlive any single tour, so they are put back to their initial values here.
void TutorialHightlightUI::ResetForTests() {
  Present().clear();
  tutorial = nullptr;
  overlayTemplate = "Prefabs/pref_tutorial";
  highlightLayerId = kTutorialLayer;
}

void TutorialHightlightUI::Awake() {
  Present().push_back(this);
  // A tour that is not playing shows none of its pages.
  for (size_t i = 0; i < gameObject()->childCount(); ++i) gameObject()->child(i)->SetActive(false);
}

void TutorialHightlightUI::Start() {
  // Until this is set, OnEnable and RetryAll pass the tour over, which makes this the first
  // attempt to play.
  started_ = true;
  TryPlay();
}

void TutorialHightlightUI::OnEnable() {
  // Its screen shown again: the tour goes on where it was, or tries to begin.
  if (Engine::GameObject* made = overlay_.get()) {
    made->SetActive(true);
    // Placed anew because PlaceControls counts only the elements that are active at that moment.
    if (Engine::GameObject* page = ShownChild(gameObject())) PlaceControls(page);
  } else if (started_) {
    TryPlay();
  }
}

void TutorialHightlightUI::OnDisable() {
  // Its screen left (a lifted button opened another page): the overlay waits with it.
  if (Engine::GameObject* made = overlay_.get()) made->SetActive(false);
}

void TutorialHightlightUI::OnDestroy() {
  // The list holds raw pointers and RetryAll makes handles from them, so the entry must go before
  // the object does.
  std::erase(Present(), this);
  lifts_.RestoreAll();
  if (Engine::GameObject* made = overlay_.get()) {
    // Another tour may own the screen by now; only this tour's own overlay is released.
    if (tutorial == made) tutorial = nullptr;
    made->SetActive(false);
    Engine::Destroy(made);
  }
  overlay_ = nullptr;
}

void TutorialHightlightUI::ActivateCondition(const std::string& s) {
  const auto reached = Corvix::Prefs::B[ConditionKey(s)];
  if (!reached.Get()) reached = true;  // the home page reaches it on every entry
  // Runs even when the condition was already recorded, which gives another chance to tours held
  // back for a different reason.
  RetryAll(nullptr);
}

void TutorialHightlightUI::RetryAll(const TutorialHightlightUI* except) {
  // Playing one may start or end others: walk handles, not the list itself.
  std::vector<Engine::Ref<TutorialHightlightUI>> tours(Present().begin(), Present().end());
  // A tour destroyed during the walk leaves an empty handle and is skipped. One that has not had
  // its Start makes its own first attempt there.
  for (const auto& ref : tours)
    if (TutorialHightlightUI* tour = ref.get(); tour && tour != except && tour->started_)
      tour->TryPlay();
}

// The shown page is hidden before the range check, so a null result past either end leaves no page
// visible and the caller must finish or show one again. With three pages, index 2 and `adv` 1 give
// 3, which is null. The signed type lets index 0 and `adv` -1 give -1 instead of wrapping round.
Engine::GameObject* TutorialHightlightUI::ActivateNextChild(Engine::GameObject* t, int adv) {
  size_t k = 0;
  Engine::GameObject* shown = t ? ShownChild(t, &k) : nullptr;
  if (!shown) return nullptr;
  shown->SetActive(false);
  const long long next = (long long)k + adv;
  if (next < 0 || next >= (long long)t->childCount()) return nullptr;
  Engine::GameObject* page = t->child(size_t(next));
  page->SetActive(true);
  return page;
}

bool TutorialHightlightUI::ConditionsHold() const {
  // An empty list counts as fulfilled, so a tour without conditions may play at once.
  return std::all_of(conditions.begin(), conditions.end(),
                     [](const std::string& c) { return Corvix::Prefs::B[ConditionKey(c)].Get(); });
}

bool TutorialHightlightUI::TryPlay() {
  if (Playing()) return true;
  if (Corvix::Prefs::B[ShownKey(tutoName)].Get() || !ConditionsHold()) return false;
  if (tutorial) return false;  // another tour has the screen; it lets the others try when done
  Engine::GameObject* self = gameObject();
  // The parent is asked rather than the tour itself, because an inactive tour object is switched
  // on further down.
  if (self->parent() && !self->parent()->activeInHierarchy()) return false;  // tries when shown
  if (self->childCount() == 0) {
    Engine::LogWarning("A tour without pages is never shown", tutoName);
    return false;
  }
  if (!BuildOverlay()) return false;
  // BuildOverlay has set `overlay_` by now, so an OnEnable raised by this call takes the overlay
  // branch and does not start another attempt.
  self->SetActive(true);
  lifts_.Lift(*self, highlightLayerId + kOnTop);
  for (size_t i = 0; i < self->childCount(); ++i) self->child(i)->SetActive(i == 0);
  // Marked once the player sees it: a tour whose overlay could not be made tries again later.
  Corvix::Prefs::B[ShownKey(tutoName)] = true;
  ShowControls();
  return true;
}

// Checks the two required controls before wiring anything and destroys the copy when one is
// missing. `overlay_` and `tutorial` are set only at the end, so a failed build leaves the tour
// not playing and the screen free. The "next" and "close" buttons are optional.
bool TutorialHightlightUI::BuildOverlay() {
  Engine::GameObject* made = Engine::Layouts::Instantiate(overlayTemplate);
  if (!made) return false;  // the layout loader logged why
  Engine::GameObject* controls = made->Find(kControls);
  Engine::Button* back =
      made->childCount() ? made->child(0)->GetComponent<Engine::Button>() : nullptr;
  if (!controls || !back) {
    Engine::LogError("The tour overlay lacks its back control or its \"click blocker\"",
                     overlayTemplate);
    made->SetActive(false);
    Engine::Destroy(made);
    return false;
  }
  auto* canvas = made->GetComponent<Engine::Canvas>();
  if (!canvas) canvas = made->AddComponent<Engine::Canvas>();
  canvas->sortingOrder = highlightLayerId;

  // The callbacks hold a handle instead of `this`, so a click arriving after the tour is destroyed
  // does nothing.
  Engine::Ref<TutorialHightlightUI> tour(this);
  auto call = [tour](void (TutorialHightlightUI::*action)()) {
    return [tour, action] {
      if (TutorialHightlightUI* t = tour.get()) (t->*action)();
    };
  };
  // A tap anywhere on the overlay turns the page; a tap on the controls' bar does nothing.
  auto* tap = made->GetComponent<Corvix::EventTrigger>();
  if (!tap) tap = made->AddComponent<Corvix::EventTrigger>();
  Corvix::Extensions::AddListener(tap, Corvix::EventTriggerType::PointerClick,
                                  call(&TutorialHightlightUI::Next));
  // This trigger gets no listener; its presence is what keeps a tap on the bar from turning the
  // page.
  if (!controls->GetComponent<Corvix::EventTrigger>())
    controls->AddComponent<Corvix::EventTrigger>();
  back->onClick += call(&TutorialHightlightUI::Prev);
  back->interactable = false;
  button_back = back;
  if (auto* next = Corvix::Extensions::Find<Engine::Button>(controls, "next"))
    next->onClick += call(&TutorialHightlightUI::Next);
  if (auto* close = Corvix::Extensions::Find<Engine::Button>(controls, "close"))
    close->onClick += call(&TutorialHightlightUI::Close);
  lifts_.Lift(*back->gameObject(), highlightLayerId + kOnTop);
  lifts_.Lift(*controls, highlightLayerId + kOnTop);
  // A fresh overlay has its controls where the template put them, whatever the previous one ended
  // with.
  controlsOnTop_ = false;
  overlay_ = made;
  tutorial = made;
  return true;
}

void TutorialHightlightUI::Next() {
  if (!Playing()) return;
  if (Engine::Button* back = button_back.get()) back->interactable = true;
  // Null means that the last page has just been hidden or that none was shown; either way the tour
  // ends.
  if (!ActivateNextChild(gameObject(), 1)) {
    Finish();
    return;
  }
  ShowControls();
}

void TutorialHightlightUI::Prev() {
  if (!Playing()) return;
  // On the first page the step back hides it and returns null, so it is shown again and the tour
  // stays there.
  if (!ActivateNextChild(gameObject(), -1) && gameObject()->childCount() > 0)
    gameObject()->child(0)->SetActive(true);
  ShowControls();
}

void TutorialHightlightUI::Close() {
  if (!Playing()) return;
  // Finish does not hide the page. Next has already done so when it runs past the end, but here it
  // is still shown.
  if (Engine::GameObject* page = ShownChild(gameObject())) page->SetActive(false);
  Finish();
}

void TutorialHightlightUI::Finish() {
  Engine::GameObject* made = overlay_.get();
  // Cleared before the object is switched off, so Playing is false and OnDisable finds no overlay
  // to handle.
  overlay_ = nullptr;
  if (tutorial == made) tutorial = nullptr;
  gameObject()->SetActive(false);
  lifts_.RestoreAll();
  if (made) {
    made->SetActive(false);  // gone from this frame's drawing already
    Engine::Destroy(made);
  }
  // Comes last, because the other tours' TryPlay gives up while `tutorial` is still set.
  RetryAll(this);
}

void TutorialHightlightUI::ShowControls() {
  Engine::GameObject* self = gameObject();
  size_t index = 0;
  Engine::GameObject* page = ShownChild(self, &index);
  if (Engine::Button* back = button_back.get()) back->interactable = page && index > 0;
  Engine::GameObject* made = overlay_.get();
  Engine::GameObject* controls = made ? made->Find(kControls) : nullptr;
  if (!controls || !page) return;
  // With four pages, index 3 gives 3 + 1 == 4, so the button reads "Concluir" and the count "4 de
  // 4"; index 0 reads "1 de 4" with the back button disabled.
  const bool last = index + 1 == self->childCount();
  SetText(controls, "next/Text", last ? "Concluir" : "Próximo");
  SetText(controls, "count",
          std::to_string(index + 1) + " de " + std::to_string(self->childCount()));
  PlaceControls(page);
}

void TutorialHightlightUI::PlaceControls(Engine::GameObject* page) {
  Engine::GameObject* made = overlay_.get();
  Engine::GameObject* controls = made ? made->Find(kControls) : nullptr;
  Engine::GameObject* back = button_back ? button_back->gameObject() : nullptr;
  if (!controls) return;
  auto flip = [&] {
    MirrorVertically(controls);
    MirrorVertically(back);
    controlsOnTop_ = !controlsOnTop_;
  };
  // Returns to the bottom first, so each page is tested from the same position and the flag keeps
  // matching the layout.
  if (controlsOnTop_) flip();
  // The controls stay clear of the lifted elements: at the bottom unless one lies there.
  auto covers = [&](Engine::GameObject* control, Engine::GameObject* element) {
    return control && control->rectTransform() && element->rectTransform() &&
           Overlap(control->rectTransform()->WorldRect(), element->rectTransform()->WorldRect());
  };
  if (auto* shown = page->GetComponent<TutorialHightlightUI_Page>())
    for (const auto& ref : shown->objectToHighlight)
      if (Engine::GameObject* element = ref.get();
          element && element->activeInHierarchy() &&
          (covers(controls, element) || covers(back, element))) {
        // One overlapping element settles it: both controls move together, and the return prevents
        // a second element from flipping them back.
        flip();
        return;
      }
}

void RegisterTutorialComponents() {
  Engine::Registry::Type<TutorialHightlightUI>("TutorialHightlightUI")
      .Field("tutoName", &TutorialHightlightUI::tutoName)
      .Field("conditions", &TutorialHightlightUI::conditions)
      .Field("button_back", &TutorialHightlightUI::button_back);
  Engine::Registry::Type<TutorialHightlightUI_Page>("TutorialHightlightUI_Page")
      .Field("objectToHighlight", &TutorialHightlightUI_Page::objectToHighlight);
}

}  // namespace Zelkora
