#pragma once
// The game's missions and objectives on the library's framework: a mission may carry a reward
// action, an icon and its card on the board; an objective may carry an update action (run each
// frame while enabled) and a register action (run when its mission subscribes or unsubscribes).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvix/mission.h"
#include "engine/core/object.h"

namespace Zelkora {

class Mission : public Corvix::Mission::Mission {
 public:
  // Stored as a framework mission: the objectives' back references name that type.
  std::function<bool()> reward;
  std::string icon;  // a sprite path shown on the card
  std::string tag;
  std::string helpText;
  std::function<void()> HelpButton;
  Engine::Ref<Engine::GameObject> transform;  // the card, while the mission is on a board

  Mission() = default;
  Mission(std::string name, std::string briefing, std::function<bool()> rewardAction = {})
      : Corvix::Mission::Mission(std::move(name), std::move(briefing)),
        reward(std::move(rewardAction)) {}

  static std::shared_ptr<Mission> Make(
      std::string name, std::string briefing, std::function<bool()> rewardAction,
      const std::vector<std::shared_ptr<Corvix::Mission::Objective>>& objectives);

  bool Reward() override { return reward ? reward() : true; }
  void Persist(Corvix::Archive& archive) override;
};

class Objective : public Corvix::Mission::Objective {
 public:
  std::function<void(Objective&)> update;
  std::function<void(Objective&, bool)> registerAction;

  Objective() = default;
  Objective(std::string name, int goal, std::function<void(Objective&)> updateAction = {})
      : Corvix::Mission::Objective(std::move(name), goal), update(std::move(updateAction)) {}
  Objective(std::string name, int goal, std::function<void(Objective&, bool)> onRegister)
      : Corvix::Mission::Objective(std::move(name), goal), registerAction(std::move(onRegister)) {}

  void Update() override {
    if (update) update(*this);
  }
  void OnEnable(bool on) override {
    if (registerAction) registerAction(*this, on);
  }
};

}  // namespace Zelkora
