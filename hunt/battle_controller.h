#pragma once
// The battle screen of the scene "Batalha": shows a Duel (battle/duel.h) and feeds it the
// player's taps, the frame time and the physics steps. Hidden until a battle starts; when the
// duel ends it runs the end screen, stores the player's health and experience, then closes.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/duel.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world2d.h"

namespace Zelkora {

class BattleController : public Engine::Behaviour<BattleController> {
 public:
  using BattleEndStatus = BattleEngine::BattleEndStatus;
  using Battler = BattleEngine::Battler;
  // Fills the reward; returns the text to show, nothing for the default one, or "" for no
  // message at all.
  using Reward =
      std::function<std::optional<std::string>(int& gold, int& exp, std::map<int, int>& itens)>;
  using EndScreen = std::function<Engine::Routine(BattleEndStatus)>;
  using AfterBattle = std::function<void(BattleEndStatus)>;

  static inline BattleController* instance = nullptr;
  static inline bool IsInBattle = false;

  // Scene values.
  Engine::Ref<Engine::Image> enemySprite, enemyCharge, enemyHp, playerHp, damageFlash, fleeBar;
  Engine::Ref<Engine::GameObject> playerPoint, enemyPoint, powerHolder, powerTemplate, powerButtons,
      endScreen, avatarImage;
  Engine::Ref<Engine::Button> fleeButton;
  Engine::Ref<Engine::ParticleSystem> charge;
  Engine::Ref<Engine::Animator> playerAnimator, enemyAnimator;
  float unitsPerBattleUnit = 50;  // canvas units per unit of the duel's plane
  // Floating power icons: clones of `floatingTemplate` drift to the places marked by the other
  // children of `powerLocations` (read once, then removed) in `testDelay` seconds.
  Engine::Ref<Engine::GameObject> powerLocations, floatingTemplate;
  float testDelay = 0.6f;
  static constexpr int kFloatingIcons = 7;

  std::string_view TypeName() const override { return "BattleController"; }

  // Starts a battle against `enemy` (refused while one runs); empty hooks take the defaults.
  // Whoever started it, a won battle raises EnemyKill::OnKill for an enemy with a kill id.
  static bool StartBattle(const Battler& enemy, Reward reward = {}, AfterBattle afterBattle = {},
                          EndScreen battleEndOverride = {});
  void PowerClick(int id);
  void WildClick();
  void RunClick();
  // Sends up to seven floating icons of button `buttonId`'s power; tapping one charges it.
  void CastStart(int buttonId);
  // Shows the enemy's picture at `scale` times its size in this battle.
  void ScaleEnemy(float scale);
  // The places the floating icons drift to (anchors of the marks read at the start).
  const std::vector<std::array<float, 4>>& spawnRects() const { return spawn_rects_; }
  // Ends the battle (once).
  void EndBattle(BattleEndStatus status);

  const BattleEngine::Duel& duel() const { return duel_; }
  // The text the last won battle showed.
  const std::string& lastRewardText() const { return reward_text_; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool Begin(const Battler& enemy, Reward reward, AfterBattle afterBattle, EndScreen override_);
  Engine::Routine Ending(BattleEndStatus status);
  Engine::Routine DefaultEndScreen(BattleEndStatus status);
  void BindButtons();
  void PlayEvents();
  void ShowProjectiles();
  void ShowBars();
  Engine::Vector2 CanvasPoint(Engine::GameObject* object) const;
  void ReadPowerLocations();
  void ClearFloatingIcons();

  BattleEngine::Duel duel_;
  Reward reward_;
  AfterBattle after_;
  EndScreen end_screen_;
  bool end_started_ = false;
  std::string reward_text_;
  std::map<int, Engine::Ref<Engine::GameObject>> views_;
  Engine::Ref<Engine::Camera> world_camera_;
  std::vector<std::array<float, 4>> spawn_rects_;
  int last_power_ = 0;  // the button of the last power tap
};

void RegisterBattleComponents();

}  // namespace Zelkora
