#include "corvix/menu_controller.h"

#include "engine/core/registry.h"

namespace Corvix {

void MenuController::Awake() {
  instance = this;
  if (startPage) OpenDontTrace(startPage.get(), false);
}

Engine::GameObject* MenuController::Page(std::string_view name) const {
  for (auto& child : gameObject()->children())
    if (child->name() == name) return child.get();
  return nullptr;
}

void MenuController::Open(std::string_view name, bool sound) {
  if (Engine::GameObject* page = Page(name)) Open(page, sound);
}

void MenuController::Open(Engine::GameObject* page, bool sound) {
  if (!page) return;
  if (currentPage && currentPage.get() != page) backTrace.push_back(currentPage);
  OpenDontTrace(page, sound);
}

void MenuController::OpenDontTrace(Engine::GameObject* page, bool sound) {
  if (!page) return;
  if (sound && !pageSound.empty() && playSound) playSound(pageSound, transform().position());
  Engine::GameObject* current = currentPage.get();
  // The page is current before it is shown: a page that opens another as it is shown (the home
  // page sending a new player to the wardrobe) must find itself current, or both stay shown.
  currentPage = page;
  if (current && current != page) current->SetActive(false);
  page->SetActive(true);
}

void MenuController::Back(bool sound) {
  while (!backTrace.empty()) {
    Engine::Ref<Engine::GameObject> page = backTrace.back();
    backTrace.pop_back();
    if (page) {  // a page destroyed meanwhile is skipped
      OpenDontTrace(page.get(), sound);
      return;
    }
  }
}

template <class Match>
void MenuController::BackUntil(Match&& match, bool sound) {
  while (!backTrace.empty()) {
    Engine::Ref<Engine::GameObject> page = backTrace.back();
    backTrace.pop_back();
    if (page && match(page.get())) {
      OpenDontTrace(page.get(), sound);
      return;
    }
  }
}

void MenuController::BackTo(Engine::GameObject* page, bool sound) {
  BackUntil([page](Engine::GameObject* p) { return p == page; }, sound);
}

void MenuController::BackTo(std::string_view name, bool sound) {
  BackUntil([name](Engine::GameObject* p) { return p->name() == name; }, sound);
}

void RegisterMenuController() {
  Engine::Registry::Type<MenuController>("MenuController")
      .Field("startPage", &MenuController::startPage)
      .Field("pageSound", &MenuController::pageSound);
}

}  // namespace Corvix
