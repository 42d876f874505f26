#pragma once
// The hunting ground of the scene "Batalha": the player walks (arrow keys, WASD, or the pointer
// held toward a direction) and a battle starts when the player's shape touches a monster's. The
// time spent on the map is booked against the day's hunt budget after every battle and when the
// map is left in any way.

#include <optional>
#include <string>
#include <vector>

#include "battle/battler.h"
#include "battle/battler_animator.h"
#include "battle/map_rules.h"
#include "corvix/dates.h"
#include "engine/core/object.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class HuntPlayer : public Engine::Behaviour<HuntPlayer>, public Engine::TriggerHandler2D {
 public:
  static inline Engine::Ref<HuntPlayer> instance;
  float moveSpeed = 2;                            // world units a second at combo 0
  Engine::Ref<Engine::Button> backButton;         // back to the home page
  Engine::Ref<class HuntElementChoice> elements;  // the power choice, checked every frame
  // Shown over the nearest thing the player can use; tapping it does what Space does (a tablet
  // has no keyboard).
  Engine::Ref<Engine::Button> interactableIcon;
  float interactableRangeAdd = 0.5f;  // added to every interactable's reach
  // The player's picture with its health bar (shown while hurt) and its walk.
  Engine::Ref<BattleEngine::BattlerAnimator> fighter;
  Engine::Ref<Engine::Text> huntTimeText;      // the day's hunt time so far
  Engine::Ref<Engine::GameObject> allEnemies;  // where the monsters are spawned
  Corvix::DateTime huntStart;                  // since when the time is not yet booked
  std::string_view TypeName() const override { return "HuntPlayer"; }

  // The direction the player asks for this frame (length 0 or 1).
  static Engine::Vector2 InputDirection(Engine::Vector2 playerOnScreen);
  // "[d.]hh:mm:ss" in whole seconds, or "no time" when nobody is signed in.
  static std::string HuntTimeText(const UserInfo& user);
  // Books the time since `huntStart` and sends the day's total; past the budget, tells the
  // player so and goes home.
  void UpdateBattleTime();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void OnTriggerEnter2D(Engine::Collider2D& other) override;

 private:
  bool Walk();
  // Turns the player's picture (and the avatar on it) to the left or to the right.
  static void Face(Engine::SpriteRenderer& picture, bool left);
  void Interact();
  void ShowHealth();
  void Pose(const std::string& state);
  // Books the unbooked time on `booked` and sends the total with `token`; true past the budget.
  bool Book();
  Engine::Routine RestAfterTheLimit();
  Engine::Ref<Engine::GameObject> closest_;  // the interactable the icon stands over
  bool icon_tapped_ = false;
  bool leaving_ = false;  // the limit was reached: going home
  // The account's hunt fields and token as last booked: a sign-out forgets the signed-in
  // record before the map goes, and the time spent must still reach that account.
  int userId_ = 0;
  BattleEngine::MapRules::HuntBook booked_;
  Corvix::TimeSpan budget_{};
  std::string token_;
};

// A monster standing on the map: its table name and the strength it fights at.
class MapMonster : public Engine::Behaviour<MapMonster> {
 public:
  std::string monster;
  float strength = 100;
  std::string_view TypeName() const override { return "MapMonster"; }
  // Its picture (on its child "sprite"), also the battle's picture of it.
  Engine::SpriteRenderer* Sprite();
  // The fighter it is in battle: the table's monster at its strength, with its picture; nothing
  // (logged "mob does not exist") for a name not in the table.
  std::optional<BattleEngine::Battler> Fighter();
  // Starts a battle against it; false when the monster is not in the table or a battle runs.
  // Whatever the end, the monster leaves the map and the hunt time is booked.
  bool Fight(HuntPlayer* player);
  void Update() override;

 private:
  float time_ = 0;
};

void RegisterHuntMapComponents();

}  // namespace Zelkora
