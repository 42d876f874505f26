#pragma once
// The monsters of the map: spawned at the map's start from their templates (a monster's own
// "Battle/Enemy/pref NAME", else "Battle/prefEnemy" showing "Battle/Enemy/NAME"), each wandering,
// chasing or fleeing the player by its own mind (battle/map_rules.h), with an alert bubble
// ("Prefabs/Emojis/pref_emoji_alert") when it notices the player.

#include <array>
#include <string>
#include <string_view>

#include "battle/map_rules.h"
#include "engine/core/object.h"

namespace Zelkora {

class EnemyAI : public Engine::Behaviour<EnemyAI> {
 public:
  float speed = 1;  // units a second at full speed; wandering is a fifth of it
  float visionRadius = BattleEngine::MapRules::MonsterMind::kVision;
  BattleEngine::MapRules::MonsterMind mind;
  std::string_view TypeName() const override { return "EnemyAI"; }
  void Update() override;
};

// A bubble over a map creature, built from its template, that goes by itself once its
// animation is over.
class EmojiBehaviour : public Engine::Behaviour<EmojiBehaviour> {
 public:
  enum class Emoji { alert = 0, last = 1 };
  static constexpr std::array<std::string_view, size_t(Emoji::last)> kNames{"alert"};
  // The template of each emoji ("" when it is missing), found by Init.
  static inline std::array<std::string, size_t(Emoji::last)> emojiPref;
  // The longest it stays, for a template whose animation loops or that has none.
  float length = 3;
  std::string_view TypeName() const override { return "EmojiBehaviour"; }
  // Finds the templates "Prefabs/Emojis/pref_emoji_" + name; a missing one is logged. Play
  // runs it once when nothing has.
  static void Init();
  // Shows `emoji` above `target`'s sprite (at its position when it has none); null when its
  // template is missing or broken.
  static Engine::GameObject* Play(Emoji emoji, Engine::GameObject* target);
  void Update() override;

 private:
  float time_ = 0;
  static inline bool initialized_ = false;
};

class BattleMap {
 public:
  // Places the ten monsters of a map of strength `mapPower` under `parent`.
  static void SpawnMonsters(Engine::GameObject* parent, int mapPower);
  // A monster at `position`; null (logged) for a name not in the table ("mob does not exist")
  // or a template that is missing or cannot be built.
  static Engine::GameObject* CreateInstance(Engine::GameObject* parent,
                                            const BattleEngine::MapRules::Spawn& spawn);
  // The same by the monster table's index; an index outside the table is refused the same way.
  static Engine::GameObject* CreateInstance(Engine::GameObject* parent, Corvix::Vector2 position,
                                            int monsterId, int playerPower);
};

void RegisterEnemyComponents();

}  // namespace Zelkora
