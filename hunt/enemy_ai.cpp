/*
 * Creates the monsters of the hunting map, moves them and shows emoji bubbles over them. BattleMap
 * turns each spawn into an object built from a layout and sets its name, place and strength;
 * EnemyAI then moves it every frame and asks its mind what to do about the player. When the mind
 * reports so, an alert bubble is attached through EmojiBehaviour::Play, which looks up its
 * templates on first use. Each bubble removes itself.
 */
#include "hunt/enemy_ai.h"

#include <cmath>
#include <optional>

#include "battle/battle_extensions.h"
#include "battle/database.h"
#include "corvix/sprite_gizmo.h"
#include "engine/core/layout.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "hunt/hunt_map.h"
#include "hunt/scene_map.h"
#include "net/records.h"

namespace Zelkora {

namespace {

constexpr std::string_view kCommonTemplate = "Battle/prefEnemy";

// A creature's picture: its own sprite, or that of its child "sprite".
Engine::SpriteRenderer* PictureOf(Engine::GameObject& o) {
  if (auto* own = o.GetComponent<Engine::SpriteRenderer>()) return own;
  Engine::GameObject* child = o.Find("sprite");
  return child ? child->GetComponent<Engine::SpriteRenderer>() : nullptr;
}

// Tests for the layout file without building anything, so a template that does not exist can be
// handled before Instantiate is called.
bool LayoutExists(std::string_view path) {
  return !Engine::Resources::Resolve(path, {".json"}).empty();
}

// The monster's own template when there is one, else the common one showing its picture.
Engine::GameObject* BuildMonster(const std::string& name, Engine::GameObject* parent) {
  const std::string own = "Battle/Enemy/pref " + name;
  const bool hasOwn = LayoutExists(own);
  const std::string path = hasOwn ? own : std::string(kCommonTemplate);
  Engine::GameObject* o = Engine::Layouts::Instantiate(path, parent);
  if (!o) {
    Engine::LogError("Monster template could not be built: " + path, name);
    return nullptr;
  }
  auto* picture = PictureOf(*o);
  // CreateInstance uses the MapMonster without a check, so an object lacking it, or a picture, is
  // destroyed here and the caller gets null.
  if (!o->GetComponent<MapMonster>() || !picture) {
    Engine::LogError("Monster template lacks a MapMonster or a sprite: " + path, name);
    Engine::Destroy(o);
    return nullptr;
  }
  // Only the common template needs its picture set; a monster's own template keeps the sprite it
  // was laid out with.
  if (!hasOwn) picture->sprite = "Battle/Enemy/" + name;
  return o;
}

}  // namespace

Engine::SpriteRenderer* MapMonster::Sprite() {
  return PictureOf(*gameObject());
}

// Moves along the direction the mind already holds, then lets it think from the new place, so a
// direction chosen in this call takes effect in the next frame. Nothing moves or thinks while the
// map is paused or there is no player.
void EnemyAI::Update() {
  if (scr_scene_map::IsPaused() || !HuntPlayer::instance) return;
  auto* monster = GetComponent<MapMonster>();
  Engine::Vector3 at = transform().position();
  const float dt = Engine::Time::deltaTime();
  at = at + Engine::Vector3{mind.direction.x, mind.direction.y, 0} * (speed * dt);
  transform().SetPosition(BattleEngine::BattleExtensions::MapBounds(at));
  // Read back after the move, since MapBounds may have changed the position; the mind must judge
  // the distance from where the monster really stands.
  at = transform().position();
  const Engine::Vector3 player = HuntPlayer::instance->transform().position();
  // The fraction is dropped, so a strength of 7.9 is compared as 7. An object without a MapMonster
  // counts as 0.
  const int power = monster ? int(std::trunc(monster->strength)) : 0;
  mind.vision = visionRadius;
  if (mind.Think({at.x, at.y}, {player.x, player.y}, power, UserInfo::User.magic_power, dt))
    EmojiBehaviour::Play(EmojiBehaviour::Emoji::alert, gameObject());
}

// The flag is set first and the search runs once: a template that is not found is logged a single
// time, and its empty path makes Play return null for that emoji.
void EmojiBehaviour::Init() {
  initialized_ = true;
  for (size_t i = 0; i < kNames.size(); ++i) {
    std::string path = "Prefabs/Emojis/pref_emoji_" + std::string(kNames[i]);
    if (LayoutExists(path)) {
      emojiPref[i] = std::move(path);
    } else {
      Engine::LogError("Emoji template not found", path);
      emojiPref[i].clear();
    }
  }
}

Engine::GameObject* EmojiBehaviour::Play(Emoji emoji, Engine::GameObject* target) {
  if (!initialized_) Init();
  // The value becomes an array index below, so it is checked first; last marks the end of the
  // range and is refused too.
  if (!target || emoji < Emoji::alert || emoji >= Emoji::last) return nullptr;
  const std::string& path = emojiPref[size_t(emoji)];
  Engine::GameObject* bubble = path.empty() ? nullptr : Engine::Layouts::Instantiate(path, target);
  if (!bubble) return nullptr;
  Engine::Vector3 at = target->transform().position();
  Engine::SpriteRenderer* own = PictureOf(*target);
  Engine::SpriteRenderer* mine = bubble->GetComponent<Engine::SpriteRenderer>();
  if (auto bounds = own ? Corvix::SpriteBounds(*own) : std::nullopt) {
    const auto size = mine ? Corvix::SpriteBounds(*mine) : std::nullopt;
    // Centred over the target's picture and raised by the bubble's own height. A picture at x 2, y
    // 1, 4 wide and 3 high with a bubble 1 high gives x 4, y 5. Without a picture the target's
    // position is used.
    at = {bounds->x + bounds->width / 2, bounds->y + bounds->height + (size ? size->height : 0),
          at.z};
  }
  bubble->transform().SetPosition(at);
  return bubble;
}

void EmojiBehaviour::Update() {
  time_ += Engine::Time::deltaTime();
  const auto* animator = GetComponent<Engine::Animator>();
  const bool over = animator ? animator->normalizedTime() >= 1 : false;
  // The bubble goes at whichever comes first, the end of its animation or its length in seconds;
  // without an animator the time alone decides.
  if (over || time_ >= length) Engine::Destroy(gameObject());
}

void BattleMap::SpawnMonsters(Engine::GameObject* parent, int mapPower) {
  for (const auto& spawn : BattleEngine::MapRules::SpawnMonsters(mapPower))
    CreateInstance(parent, spawn);
}

Engine::GameObject* BattleMap::CreateInstance(Engine::GameObject* parent,
                                              const BattleEngine::MapRules::Spawn& spawn) {
  // Checked before building, because an unknown name would otherwise fall back to the common
  // template with a picture path made from that name.
  if (!BattleEngine::Database::GetMonster(spawn.monster)) {
    Engine::LogError("mob does not exist", spawn.monster);
    return nullptr;
  }
  // Counted before the new object joins the parent, so the first monster of an empty parent is
  // "monster 0".
  const int index = parent ? int(parent->children().size()) : 0;
  Engine::GameObject* o = BuildMonster(spawn.monster, parent);
  if (!o) return nullptr;
  o->SetName("monster " + std::to_string(index));
  o->transform().SetPosition({spawn.position.x, spawn.position.y, 0});
  auto* monster = o->GetComponent<MapMonster>();
  monster->monster = spawn.monster;
  monster->strength = float(spawn.strength);
  return o;
}

// The id is a position in the monster table: with 3 entries, 0 to 2 are accepted. The entry's name
// and the player's power as strength then go through the other overload, so both ways of spawning
// share its checks.
Engine::GameObject* BattleMap::CreateInstance(Engine::GameObject* parent, Corvix::Vector2 position,
                                              int monsterId, int playerPower) {
  const auto& table = BattleEngine::Database::monster();
  if (monsterId < 0 || size_t(monsterId) >= table.size()) {
    Engine::LogError("mob does not exist", std::to_string(monsterId));
    return nullptr;
  }
  return CreateInstance(parent, {table[size_t(monsterId)].name, playerPower, position});
}

void RegisterEnemyComponents() {
  Engine::Registry::Type<EnemyAI>("EnemyAI")
      .Field("speed", &EnemyAI::speed)
      .Field("visionRadius", &EnemyAI::visionRadius);
  Engine::Registry::Type<EmojiBehaviour>("EmojiBehaviour").Field("length", &EmojiBehaviour::length);
}

}  // namespace Zelkora
