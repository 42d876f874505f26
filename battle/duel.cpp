/*
 * Runs a battle from Start through End to Close. Taps and the enemy's timer create projectiles
 * through Attack, ContactStep wears touching ones down, and Fly moves them and applies the damage
 * of those that land. After End the duel is still running but also ending, so taps and time steps
 * are ignored until Close lets another Start succeed. What happens is appended to events, which
 * this code empties just at Start, so the caller has to drain it.
 */
#include "battle/duel.h"

#include <algorithm>
#include <cmath>

#include "battle/stats_math.h"
#include "corvix/random.h"

namespace Zelkora::BattleEngine {

void ChargeBar::Drain(float seconds) {
  // With a depletion of 15, one second takes away 1/15 of the bar. A depletion of 0 or less means
  // no draining and avoids a division by zero.
  if (depletion > 0) progress = std::max(0.0f, progress - seconds / depletion);
}

bool PowerButton::Tap() {
  progress += gain;
  // At a gain of 0.21 the fifth tap reaches 1.05 if nothing drained in between, and the extra 0.05
  // is dropped.
  if (progress < 1) return false;
  progress = 0;
  return true;
}

bool ClickerButton::Tap() {
  progress += gain;
  if (progress < 1) return false;
  progress -= 1;
  return true;
}

bool Duel::Start(const Battler& enemyFighter, const Battler& allyFighter) {
  // running_ stays set until Close, so a start is also refused while the end screen shows.
  if (running_) return false;
  running_ = true;
  outcome_.reset();
  enemy = enemyFighter;
  ally = allyFighter;
  current_pattern.clear();
  wildInteractable = false;
  for (auto& b : button_power) b.progress = 0;
  button_run.progress = 0;
  projectiles.clear();
  touching_.clear();
  events.clear();
  // A new battle gives the enemy its whole cast time before the first attack.
  castTime = 0;
  flashAlpha = 0;
  blinkAlpha = 1;
  chargingPower = enemy.element;
  return true;
}

void Duel::PowerClick(int id) {
  if (!running_ || ending() || id < 0 || id >= int(button_power.size())) return;
  // Reported for each accepted tap, whether or not it fills the bar: power 1700 asks for 3
  // particles, power below 500 for 1.
  events.push_back({DuelEvent::Tap, std::max(1, ally.power / 500)});
  PowerButton& button = button_power[size_t(id)];
  button_power_wild.element = button.element;
  wildInteractable = true;
  if (!button.Tap()) return;
  events.push_back({DuelEvent::PlayerFires, id});
  Attack(0, button.element, ally.power, 1, false);
}

void Duel::WildClick() {
  if (!wildInteractable) return;
  // Turns the remembered element back into its index in button_power; blue takes the default
  // branch.
  switch (button_power_wild.element) {
    case Element::red:
      PowerClick(0);
      break;
    case Element::green:
      PowerClick(1);
      break;
    default:
      PowerClick(2);
      break;
  }
}

void Duel::RunClick() {
  if (!running_ || ending()) return;
  if (button_run.Tap()) End(BattleEndStatus::Run);
}

int Duel::Attack(int team, int element, int magic, float speed, bool unknown) {
  if (team == 0) {
    // The new element goes in before the match, so the shot being fired can itself complete a
    // combo. Enemy shots never enter the pattern.
    current_pattern.insert(current_pattern.begin(), element);
    int result = 0;
    if (combos && combos->SimpleMatch(current_pattern, result)) {
      magic = magic + magic / 2;
      element = result;
    }
  }
  Projectile p;
  // The counter is not reset by Start, so ids do not restart with a new battle.
  p.id = next_id_++;
  p.power = magic;
  p.element = element;
  p.team = team;
  p.unknown = unknown;
  p.position = team == 0 ? allyPoint : enemyPoint;
  Corvix::Vector2 to = (team == 0 ? enemyPoint : allyPoint) - p.position;
  float length = to.Length();
  // The fallback direction avoids dividing by zero when both points coincide.
  p.direction = length > 0 ? to * (1 / length) : Corvix::Vector2{0, 1};
  p.speed = 10 * speed;
  // Enemy shots are sized against the player's power: equal power gives scale 1, four times the
  // power gives 2, and the cap is 4.
  if (team == 1 && ally.power > 0)
    p.scale = std::min(4.0f, float(magic - ally.power) / float(3 * ally.power) + 1);
  projectiles.push_back(p);
  events.push_back({DuelEvent::Launch, p.id});
  return p.id;
}

void Duel::ContactStep() {
  if (!running_ || ending()) return;
  std::vector<std::pair<int, int>> now;
  for (size_t i = 0; i < projectiles.size(); ++i)
    for (size_t j = i + 1; j < projectiles.size(); ++j) {
      const Projectile& a = projectiles[i];
      const Projectile& b = projectiles[j];
      if (a.team == b.team) continue;
      float reach = projectileRadius * (std::fabs(a.scale) + std::fabs(b.scale));
      if ((a.position - b.position).Length() <= reach)
        now.push_back({std::min(a.id, b.id), std::max(a.id, b.id)});
    }
  std::sort(now.begin(), now.end());
  for (auto [first, second] : now) {
    // The search needs touching_ sorted, and pairs must hold the lower id first to be recognised
    // from the previous step.
    bool began = !std::binary_search(touching_.begin(), touching_.end(), std::pair{first, second});
    // Both projectiles hear of the contact; either may be gone after the first.
    for (auto [receiver, other] : {std::pair{first, second}, std::pair{second, first}}) {
      Projectile* r = FindMutable(receiver);
      Projectile* o = FindMutable(other);
      if (r && o) Clash(*r, *o, began);
    }
  }
  touching_ = std::move(now);
  // Erasing waits until the loop is done, because Clash works on references into projectiles;
  // until then removed_ marks the dead.
  std::erase_if(projectiles, [&](const Projectile& p) {
    return std::find(removed_.begin(), removed_.end(), p.id) != removed_.end();
  });
  removed_.clear();
}

void Duel::Clash(Projectile& receiver, Projectile& other, bool began) {
  if (receiver.team == other.team) return;
  if (std::find(removed_.begin(), removed_.end(), other.id) != removed_.end()) return;
  if (std::find(removed_.begin(), removed_.end(), receiver.id) != removed_.end()) return;
  // One shared primary is enough for a spark: yellow (3) and red (1) share a bit. They still do
  // not clash, since that takes equal elements or gray.
  if (began && (receiver.element & other.element)) receiver.spark = true;
  bool clashing = receiver.element == other.element || receiver.element == 0 || other.element == 0;
  if (!clashing) return;
  receiver.slow = true;
  if (other.power > 0) {
    if (receiver.power <= 0) return;
    // Each call takes up to 2 from both sides, and a pair gets two calls per step. Powers 5 and 3
    // become 3 and 1, then 2 and 0; the emptied one is removed in the next step if they still
    // touch.
    int a = std::min({2, other.power, receiver.power});
    receiver.power -= a;
    other.power -= a;
    events.push_back({DuelEvent::Clash, receiver.id});
    if (other.power > 0) return;
  }
  receiver.spark = false;
  removed_.push_back(other.id);
}

void Duel::Update(float seconds) {
  if (!running_ || ending()) return;
  EnemyBehaviour(seconds);
  for (auto& b : button_power) b.Drain(seconds);
  button_run.Drain(seconds);
  FadeEffects(seconds);
  // Flying after EnemyBehaviour lets a new shot move in its first frame. The enemy's health is
  // tested first, so if both fall in one frame the player wins.
  Fly(seconds);
  if (enemy.cur_hp <= 0)
    End(BattleEndStatus::Win);
  else if (ally.cur_hp <= 0)
    End(BattleEndStatus::Lose);
}

void Duel::EnemyBehaviour(float seconds) {
  chargingPower = enemy.element;
  castTime += seconds;
  if (castTime < enemy.cast) return;
  castTime = 0;
  int element = enemy.element;
  if (element == Element::black) {
    const int primaries[] = {Element::red, Element::green, Element::blue};
    element = primaries[Corvix::Random::RangeInt(0, 3)];
  }
  float r = Corvix::Random::value();
  // For r from 0 to 1 this is half to three quarters of the enemy's power: 350 to 525 for power
  // 700.
  int strength = StatsMath::TruncToInt((0.5f + 0.25f * r) * float(enemy.power));
  events.push_back({DuelEvent::EnemyFires, element});
  Attack(1, element, strength, enemy.velocity, enemy.element == Element::black);
}

void Duel::Fly(float seconds) {
  std::vector<int> arrived;
  for (Projectile& p : projectiles) {
    float step = (p.slow ? 1.5f : p.speed) * seconds;
    Corvix::Vector2 target = p.team == 0 ? enemyPoint : allyPoint;
    // A step longer than the remaining distance counts as a hit, so a projectile cannot jump past
    // its target.
    if (step > (target - p.position).Length()) {
      arrived.push_back(p.id);
      if (p.team == 1) {
        ally.cur_hp -= p.power;
        DamageFlash();
        events.push_back({DuelEvent::PlayerHit, p.power});
      } else {
        enemy.cur_hp -= p.power;
        DamageFlashEnemy();
        events.push_back({DuelEvent::EnemyHit, p.power});
      }
    } else {
      p.position = p.position + p.direction * step;
    }
    // The slowdown lasts one frame unless ContactStep sets it again.
    p.slow = false;
  }
  std::erase_if(projectiles, [&](const Projectile& p) {
    return std::find(arrived.begin(), arrived.end(), p.id) != arrived.end();
  });
}

void Duel::FadeEffects(float seconds) {
  // A full flash takes 2.5 seconds to reach 0 and the blink 1 second to return to 1. Neither is
  // clamped here.
  flashAlpha -= 0.4f * seconds;
  blinkAlpha += seconds;
}

bool Duel::End(BattleEndStatus status) {
  if (!running_ || ending()) return false;
  outcome_ = status;
  projectiles.clear();
  touching_.clear();
  for (auto& b : button_power) b.progress = 0;
  events.push_back({DuelEvent::Ended, int(status)});
  return true;
}

void Duel::Close() {
  running_ = false;
}

float Duel::ChargeAlpha() const {
  // The added 0.1 keeps the icon faintly visible at the start of a charge; halfway through it is
  // 0.6.
  return enemy.cast > 0 ? castTime / enemy.cast + 0.1f : 1;
}

void Duel::DamageFlash() {
  // Fly subtracts the damage first, so this uses the new health: 30 of 100 left gives 0.7.
  flashAlpha = ally.max_hp > 0 ? 1 - float(ally.cur_hp) / float(ally.max_hp) : 1;
}

const Projectile* Duel::Find(int id) const {
  for (const Projectile& p : projectiles)
    if (p.id == id) return &p;
  return nullptr;
}

Projectile* Duel::FindMutable(int id) {
  return const_cast<Projectile*>(Find(id));
}

void Duel::DefaultRewards(const Battler& enemy, int& gold, int& exp, std::map<int, int>& itens) {
  gold = 0;
  // Both divisions truncate separately: power 700 and 2100 hit points give 35 + 21 = 56.
  exp = enemy.power / 20 + enemy.max_hp / 100;
  itens.clear();
}

}  // namespace Zelkora::BattleEngine
