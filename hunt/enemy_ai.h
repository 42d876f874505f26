#pragma once
// The monsters of the map: spawned at the map's start, each wandering, chasing or fleeing the
// player by its own mind (battle/map_rules.h), with an alert bubble when it notices the player.

#include "battle/map_rules.h"
#include "engine/core/object.h"

namespace Zelkora {

class EnemyAI : public Engine::Behaviour<EnemyAI> {
 public:
  float speed = 1;  // units a second at full speed; wandering is a fifth of it
  BattleEngine::MapRules::MonsterMind mind;
  std::string_view TypeName() const override { return "EnemyAI"; }
  void Update() override;
};

// A bubble over a map creature that goes by itself once its little animation is over.
class EmojiBehaviour : public Engine::Behaviour<EmojiBehaviour> {
 public:
  enum class Emoji { alert = 0, last = 1 };
  float length = 1.2f;  // seconds shown
  std::string_view TypeName() const override { return "EmojiBehaviour"; }
  // Shows `emoji` above `target`'s sprite (at its position when it has none).
  static Engine::GameObject* Play(Emoji emoji, Engine::GameObject* target);
  void Update() override;

 private:
  float time_ = 0;
};

class BattleMap {
 public:
  // Places the ten monsters of a map of strength `mapPower` under `parent`.
  static void SpawnMonsters(Engine::GameObject* parent, int mapPower);
  // A monster at `position`; null (logged "mob does not exist") for a name not in the table.
  static Engine::GameObject* CreateInstance(Engine::GameObject* parent,
                                            const BattleEngine::MapRules::Spawn& spawn);
};

void RegisterEnemyComponents();

}  // namespace Zelkora
