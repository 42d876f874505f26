#pragma once
// The rules of a battle between the player and one enemy, free of any screen: power charges,
// the flee bar, the enemy's rhythm, projectiles flying between the two fighters' points and
// clashing on the way, element combos, hit effects and the end. The screen feeds it taps and
// time (Update once a frame, ContactStep once a physics step) and shows what it holds; what
// happened since it last looked is in `events`. Random draws use the game's single generator.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/battler.h"
#include "corvix/combo_list.h"
#include "corvix/vectors.h"

namespace Zelkora::BattleEngine {

enum class BattleEndStatus { Lose = 0, Win = 1, Run = 2 };

// A bar filled by taps and drained by time: `Tap` adds the gain, `Drain` takes away a full bar
// per `depletion` seconds.
struct ChargeBar {
  float progress = 0;
  float gain = 0;
  float depletion = 1;
  void Drain(float seconds);
};

struct PowerButton : ChargeBar {
  int element = 0;
  explicit PowerButton(int element_ = 0) : ChargeBar{0, 0.21f, 15}, element(element_) {}
  // Adds a tap; true when the bar filled (it drops back to 0).
  bool Tap();
};

struct ClickerButton : ChargeBar {
  ClickerButton() : ChargeBar{0, 0.15f, 10} {}
  // Adds a tap; true when the bar reached 1 (the excess is kept).
  bool Tap();
};

struct Projectile {
  int id = 0;
  int power = 0;
  int element = 0;
  int team = 0;          // 0 fired by the player, 1 by the enemy
  bool unknown = false;  // shown with the hidden element's icon
  Corvix::Vector2 position, direction;
  float speed = 0;
  float scale = 1;
  bool slow = false;   // touching a clashing projectile in this frame
  bool spark = false;  // its clash effect is on
};

// What the screen shows or plays for; drained by the screen each frame.
struct DuelEvent {
  enum Kind { Tap, PlayerFires, EnemyFires, Launch, PlayerHit, EnemyHit, Clash, Ended };
  Kind kind;
  int value = 0;  // Tap: particles to emit; Launch: projectile id; Ended: the status
};

class Duel {
 public:
  // Projectiles fly between these points (battle units); they touch within 2 x radius x scale.
  Corvix::Vector2 allyPoint{0, 0}, enemyPoint{0, 12};
  float projectileRadius = 0.6f;
  const Corvix::Battle::ComboList<int, int>* combos = nullptr;

  Battler ally, enemy;
  std::array<PowerButton, 3> button_power{PowerButton(1), PowerButton(2), PowerButton(4)};
  PowerButton button_power_wild{2};
  bool wildInteractable = false;
  ClickerButton button_run;
  std::vector<int> current_pattern;  // elements fired, newest first
  std::vector<Projectile> projectiles;
  std::vector<DuelEvent> events;
  float castTime = 0;     // the enemy's timer toward its next attack
  float flashAlpha = 0;   // red damage flash over the screen
  float blinkAlpha = 1;   // the enemy's picture, 0 right after a hit
  int chargingPower = 0;  // the enemy's element, shown as its charge icon

  bool running() const { return running_; }
  bool ending() const { return outcome_.has_value(); }
  std::optional<BattleEndStatus> outcome() const { return outcome_; }

  // Starts a battle; refused (false) while one runs.
  bool Start(const Battler& enemyFighter, const Battler& allyFighter);
  // Player taps: a power button (0, 1, 2), the repeat button and the flee button.
  void PowerClick(int id);
  void WildClick();
  void RunClick();
  // Fires one projectile (combos apply to the player's); returns its id.
  int Attack(int team, int element, int magic, float speed, bool unknown);
  // Once a physics step: projectiles of different teams touching clash.
  void ContactStep();
  // Once a frame of `seconds`: the enemy, the bars, the effects, the flight, the end check.
  void Update(float seconds);
  // The hit effects fade on while the end screen shows (the battle itself has stopped).
  void FadeEffects(float seconds);
  // Ends the battle once; later calls are refused (false). Projectiles and charges are cleared.
  bool End(BattleEndStatus status);
  // The end screen has finished: the battle is over and another may start.
  void Close();
  // The strength alpha of the enemy's charge icon.
  float ChargeAlpha() const;
  const Projectile* Find(int id) const;

  // The reward of a won battle: no gold, exp from the enemy's power and hit points.
  static void DefaultRewards(const Battler& enemy, int& gold, int& exp, std::map<int, int>& itens);
  // The hit effects: a flash as strong as the player's wounds; the enemy vanishes.
  void DamageFlash();
  void DamageFlashEnemy() { blinkAlpha = 0; }

 private:
  void EnemyBehaviour(float seconds);
  void Fly(float seconds);
  void Clash(Projectile& receiver, Projectile& other, bool began);
  Projectile* FindMutable(int id);

  bool running_ = false;
  std::optional<BattleEndStatus> outcome_;
  int next_id_ = 1;
  std::vector<std::pair<int, int>> touching_;  // ids of projectiles in contact, sorted
  std::vector<int> removed_;
};

}  // namespace Zelkora::BattleEngine
