#pragma once
// The page navigator of a scene: the pages are the direct children of its object; one is shown
// at a time and a trace of opened pages lets the back buttons return along it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace Corvix {

class MenuController : public Engine::Behaviour<MenuController> {
 public:
  static inline Engine::Ref<MenuController> instance;
  // Plays a sound effect at a position (set by the audio module; none in tests).
  static inline std::function<void(const std::string& clip, Engine::Vector3 at)> playSound;

  Engine::Ref<Engine::GameObject> startPage;
  std::string pageSound;  // an effect clip; empty for none
  Engine::Ref<Engine::GameObject> currentPage;
  std::vector<Engine::Ref<Engine::GameObject>> backTrace;

  std::string_view TypeName() const override { return "MenuController"; }
  void Awake() override;

  void Open(std::string_view name, bool sound = true);
  void Open(Engine::GameObject* page, bool sound = true);
  void OpenDontTrace(Engine::GameObject* page, bool sound);
  void Back(bool sound = true);
  void BackTo(Engine::GameObject* page, bool sound = true);
  void BackTo(std::string_view name, bool sound = true);

 private:
  Engine::GameObject* Page(std::string_view name) const;
  template <class Match>
  void BackUntil(Match&& match, bool sound);
};

void RegisterMenuController();

}  // namespace Corvix
