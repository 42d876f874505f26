#pragma once
// The hunting ground's tests share one start: the scene's components registered, the game's
// generator seeded, a healthy player of strength 100 with fire unlocked and no recovery wait,
// and no contacts left from an earlier test.

#include <chrono>
#include <string>

#include "accounts/user_info.h"
#include "corvix/random.h"
#include "corvix/templates.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/input.h"
#include "engine/ui/widgets.h"
#include "hunt/hunt.h"
#include "net/player_info.h"
#include "support/game_stand_in_test.h"

namespace HuntTests {

class HuntTest : public QuizTests::StandInTest {
 protected:
  void SetUp() override {
    QuizTests::StandInTest::SetUp();
    static bool registered = [] {
      Engine::RegisterPhysicsComponents();
      Zelkora::RegisterHuntComponents();
      return true;
    }();
    (void)registered;
    Corvix::Random::Seed(5);
    Zelkora::UserInfo& user = Zelkora::UserInfo::User;
    user.magic_power = 100;
    user.max_health = 1200;
    user.Health(1200);
    user.elements = {1};
    Zelkora::PlayerInfo::recoveryTime = std::chrono::seconds(0);
    Engine::Physics2D::ClearContacts();
  }
  void TearDown() override {
    Engine::Input::Reset();
    Engine::Time::SetWallClock({});
    QuizTests::StandInTest::TearDown();
  }
  // Presses OK on the prompt that shows `message` once it shows.
  bool ClosePrompt(const std::string& message) {
    Engine::Button* ok = nullptr;
    bool shown = RunUntil(
        [&] {
          for (Engine::Scene* scene :
               {&Engine::World::Get().ActiveScene(), &Engine::World::Get().PersistentScene()})
            for (const auto& root : scene->roots()) {
              auto* text = Corvix::Extensions::Find<Engine::Text>(root.get(), "panel/message");
              if (!text || text->text != message || !text->isActiveAndEnabled()) continue;
              ok = Corvix::Extensions::Find<Engine::Button>(root.get(), "panel/buttons/ok");
              return ok && ok->IsInteractable();
            }
          return false;
        },
        std::chrono::seconds(30));
    if (shown) ok->Press();
    return shown;
  }
};

}  // namespace HuntTests
