#include "hunt/enemy_ai.h"

#include <cmath>

#include "battle/battle_extensions.h"
#include "battle/database.h"
#include "corvix/sprite_gizmo.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/widgets.h"
#include "hunt/hunt_map.h"
#include "hunt/scene_map.h"
#include "net/records.h"

namespace Zelkora {

namespace {

// The slime picture of each monster of the table.
std::string SlimeArt(const std::string& monster) {
  if (monster == "Gosma Vermelha") return "slime_red";
  if (monster == "Gosma Verde") return "slime_green";
  if (monster == "Gosma Azul") return "slime_blue";
  if (monster == "Desconhecido") return "slime_hidden";
  return "slime_none";
}

}  // namespace

void EnemyAI::Update() {
  if (scr_scene_map::IsPaused() || !HuntPlayer::instance) return;
  auto* monster = GetComponent<MapMonster>();
  Engine::Vector3 at = transform().position();
  const float dt = Engine::Time::deltaTime();
  at = at + Engine::Vector3{mind.direction.x, mind.direction.y, 0} * (speed * dt);
  transform().SetPosition(BattleEngine::BattleExtensions::MapBounds(at));
  at = transform().position();
  const Engine::Vector3 player = HuntPlayer::instance->transform().position();
  const int power = monster ? int(std::trunc(monster->strength)) : 0;
  if (mind.Think({at.x, at.y}, {player.x, player.y}, power, UserInfo::User.magic_power, dt))
    EmojiBehaviour::Play(EmojiBehaviour::Emoji::alert, gameObject());
}

Engine::GameObject* EmojiBehaviour::Play(Emoji emoji, Engine::GameObject* target) {
  if (!target || emoji >= Emoji::last) return nullptr;
  Engine::GameObject* bubble = Engine::GameObject::Create("emoji alert", target);
  auto* sprite = bubble->AddComponent<Engine::SpriteRenderer>();
  sprite->sprite = "Battle/Things/alert";
  sprite->sortingOrder = 20;
  bubble->AddComponent<EmojiBehaviour>();
  Engine::Vector3 at = target->transform().position();
  if (auto* own = target->GetComponent<Engine::SpriteRenderer>())
    if (auto bounds = Corvix::SpriteBounds(*own)) {
      const auto mine = Corvix::SpriteBounds(*sprite);
      at = {bounds->x + bounds->width / 2,
            bounds->y + bounds->height + (mine ? mine->height : 0) / 2, at.z};
    }
  bubble->transform().SetPosition(at);
  return bubble;
}

void EmojiBehaviour::Update() {
  time_ += Engine::Time::deltaTime();
  // A quick pop, then it stays until its time is up.
  const float k = time_ < 0.2f ? time_ / 0.2f : 1;
  transform().localScale = {k, k, 1};
  if (time_ >= length) Engine::Destroy(gameObject());
}

void BattleMap::SpawnMonsters(Engine::GameObject* parent, int mapPower) {
  for (const auto& spawn : BattleEngine::MapRules::SpawnMonsters(mapPower))
    CreateInstance(parent, spawn);
}

Engine::GameObject* BattleMap::CreateInstance(Engine::GameObject* parent,
                                              const BattleEngine::MapRules::Spawn& spawn) {
  if (!BattleEngine::Database::GetMonster(spawn.monster)) {
    Engine::LogError("mob does not exist", spawn.monster);
    return nullptr;
  }
  const int index = parent ? int(parent->children().size()) : 0;
  Engine::GameObject* o = Engine::GameObject::Create("monster " + std::to_string(index), parent);
  o->transform().SetPosition({spawn.position.x, spawn.position.y, 0});
  o->AddComponent<Engine::SpriteRenderer>()->sprite = "Battle/Slimes/" + SlimeArt(spawn.monster);
  auto* body = o->AddComponent<Engine::CircleCollider2D>();
  body->radius = 0.45f;
  body->layer = 2;
  auto* monster = o->AddComponent<MapMonster>();
  monster->monster = spawn.monster;
  monster->strength = float(spawn.strength);
  o->AddComponent<EnemyAI>();
  return o;
}

void RegisterEnemyComponents() {
  Engine::Registry::Type<EnemyAI>("EnemyAI").Field("speed", &EnemyAI::speed);
  Engine::Registry::Type<EmojiBehaviour>("EmojiBehaviour").Field("length", &EmojiBehaviour::length);
}

}  // namespace Zelkora
