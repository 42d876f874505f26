/*
 * Loads the dungeons from the server, builds a list entry for each and runs the boss fights
 * started from it. Load fills the list once the user is ready; from then on Update switches each
 * entry between countdown and reopening, while taps lead to Reopen or Battle. A fight reloads the
 * boss, hands BattleController a reward hook and an after-battle hook, and ends in AfterBattle,
 * which reports the damage. The map's pause flag is shared by the list and the fight: it is raised
 * when the list opens and stays up until the list closes or the battle ends.
 */
#include "hunt/boss_portal.h"

#include <algorithm>
#include <climits>

#include "accounts/user_info.h"
#include "battle/boss_rules.h"
#include "battle/duel.h"
#include "corvix/interactable.h"
#include "corvix/requests.h"
#include "corvix/templates.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "hunt/battle_controller.h"
#include "hunt/battle_status.h"
#include "hunt/scene_map.h"
#include "net/api.h"
#include "net/web_server.h"
#include "shell/general.h"

namespace Zelkora {

using BattleEngine::BattleEndStatus;

void SetMapPause(bool pause) {
  scr_scene_map::pause = pause;
}

// The reopening time is derived from the update time, so both change here together; setting
// update_time alone would leave the countdown running to the old date.
void scr_scene_map_boss_portal::BossDungeon::SetUpdateTime(Corvix::DateTime when) {
  update_time = when;
  nextSunday = BattleEngine::BossReopenTime(when);
}

void scr_scene_map_boss_portal::Awake() {
  instance = this;
  if (auto* interactable = GetComponent<Corvix::Interactable>())
    interactable->action += [this](Engine::GameObject*) { OpenUI(true); };
  if (closeButton) closeButton->onClick += [this] { OpenUI(false); };
}

void scr_scene_map_boss_portal::Start() {
  if (UI) UI->SetActive(false);
  if (dungeon_template) dungeon_template->SetActive(false);
  (void)StartRoutine(Load());
}

// The pointer is cleared only if it is still this portal's, since another one may have taken it in
// Awake. The pause is a static flag and would otherwise outlast a portal destroyed with its list
// open.
void scr_scene_map_boss_portal::OnDestroy() {
  if (instance == this) instance = nullptr;
  SetMapPause(false);
}

void scr_scene_map_boss_portal::EnableInteraction(bool enabled) {
  if (auto* interactable = GetComponent<Corvix::Interactable>()) interactable->SetEnabled(enabled);
}

void scr_scene_map_boss_portal::OpenUI(bool open) {
  if (UI) UI->SetActive(open);
  SetMapPause(open);
}

Engine::Routine scr_scene_map_boss_portal::Load() {
  EnableInteraction(false);
  co_await Engine::Until([] { return WebServer::UserReady; });
  // A portal whose list is not there yet stands small and cannot be used.
  Engine::Transform& t = transform();
  // The scene's own scale is kept so that a successful load can restore it exactly; after a failed
  // one the portal stays at a third of it with its interaction off.
  scale_ = t.localScale;
  t.localScale = scale_ * (1.0f / 3);
  auto request = ApiZelkora::BossAll();
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed() && request->result && request->result->error_code == 0) {
    t.localScale = scale_;
    // Created before the loop, so an empty answer still counts as loaded and the portal becomes
    // usable with an empty list.
    dungeons.emplace();
    for (const auto& record : request->result->data) {
      // Each dungeon has its own allocation because the button handlers made in MakeEntry hold a
      // reference to it; its address must not move when the vector grows.
      auto dungeon = std::make_shared<BossDungeon>();
      // Assigns the server's part of the struct alone; the times, the battler and the widgets are
      // filled in by MakeEntry.
      static_cast<Zelkora::BossDungeon&>(*dungeon) = record;
      MakeEntry(*dungeon);
      dungeons->push_back(std::move(dungeon));
    }
  }
  EnableInteraction(dungeons.has_value());
}

void scr_scene_map_boss_portal::MakeEntry(BossDungeon& dungeon) {
  dungeon.SetUpdateTime(Corvix::WebRequest::ToDateTime(dungeon.boss_time));
  if (!dungeon_template) return;
  Engine::GameObject* entry = Engine::Instantiate(*dungeon_template, dungeon_template->parent());
  entry->SetName("dungeon " + std::to_string(dungeon.id));
  entry->SetActive(true);
  dungeon.go = entry;
  dungeon.remainingTimeText = Corvix::Extensions::Find<Engine::Text>(entry, "time remaining");
  dungeon.openButton = entry->Find("open");
  dungeon.hp_slider = Corvix::Extensions::Find<Engine::Slider>(entry, "hp slider");
  if (auto* name = Corvix::Extensions::Find<Engine::Text>(entry, "name")) name->text = dungeon.name;
  dungeon.battler = BattleEngine::BossBattler(dungeon.boss_level);
  if (auto* open = Corvix::Extensions::Find<Engine::Button>(entry, "open"))
    open->onClick += [this, &dungeon] { OpenDungeon(dungeon); };
  // The entry itself is the button that starts the fight, apart from its child "open", which asks
  // for the reopening.
  if (auto* button = entry->GetComponent<Engine::Button>())
    button->onClick += [this, &dungeon] { Fight(dungeon); };
  Refresh(dungeon);
}

// Brings the battler and the entry in line with boss_hp, so it has to run after every change of
// that value. The battler's cur_hp is what the next battle starts from.
void scr_scene_map_boss_portal::Refresh(BossDungeon& dungeon) {
  const bool alive = dungeon.boss_hp > 0;
  dungeon.battler.cur_hp = dungeon.boss_hp;
  if (dungeon.hp_slider) {
    dungeon.hp_slider->SetValueWithoutNotify(float(dungeon.boss_hp) / BattleEngine::kBossMaxHp);
    dungeon.hp_slider->gameObject()->SetActive(alive);
  }
  if (auto* button = dungeon.go ? dungeon.go->GetComponent<Engine::Button>() : nullptr)
    button->interactable = alive;
}

void scr_scene_map_boss_portal::Update() {
  if (!dungeons) return;
  const Corvix::DateTime now = Corvix::LocalNow();
  for (auto& dungeon : *dungeons) {
    // A living boss shows neither widget. A felled one shows the countdown while time is left and
    // "open" from the moment it reaches zero, so the two are not up together.
    const Corvix::TimeSpan left = dungeon->nextSunday - now;
    const bool felled = dungeon->boss_hp <= 0;
    if (dungeon->remainingTimeText) {
      const bool waiting = felled && left > Corvix::TimeSpan::zero();
      dungeon->remainingTimeText->gameObject()->SetActive(waiting);
      if (waiting)
        dungeon->remainingTimeText->text =
            "Tempo para abrir masmorra: " + BattleEngine::BossRemainingText(left);
    }
    if (dungeon->openButton)
      dungeon->openButton->SetActive(felled && left <= Corvix::TimeSpan::zero());
  }
}

// One flag serves the whole list: while a request is out, a tap on "open" of any dungeon is
// ignored.
void scr_scene_map_boss_portal::OpenDungeon(BossDungeon& dungeon) {
  if (reopening_) return;
  reopening_ = true;
  (void)StartRoutine(Reopen(dungeon));
}

Engine::Routine scr_scene_map_boss_portal::Reopen(BossDungeon& dungeon) {
  auto request = ApiZelkora::OpenBossDungeon(dungeon.id);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // Cleared before the result is checked, so a failed request can be tried again with another tap.
  reopening_ = false;
  if (!request->Suceed() || !request->result || request->result->error_code != 0) co_return;
  const Zelkora::BossDungeon& fresh = request->result->data;
  dungeon.boss_hp = fresh.boss_hp;
  dungeon.boss_time = fresh.boss_time;
  dungeon.boss_level = fresh.boss_level;
  dungeon.SetUpdateTime(Corvix::WebRequest::ToDateTime(dungeon.boss_time));
  Refresh(dungeon);
}

// The flag goes up before the routine sends its request, so a second tap during the wait cannot
// start the same fight twice.
void scr_scene_map_boss_portal::Fight(BossDungeon& dungeon) {
  if (fighting_ || dungeon.boss_hp <= 0 || BattleController::IsInBattle) return;
  fighting_ = true;
  (void)StartRoutine(Battle(dungeon));
}

Engine::Routine scr_scene_map_boss_portal::Battle(BossDungeon& dungeon) {
  // The list may be old: a classmate's fights lowered the health, or felled the boss.
  General::WaitMessage("Carregando");
  auto request = ApiZelkora::BossAll();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  General::DoneWaiting();
  bool loaded = request->Suceed() && request->result && request->result->error_code == 0;
  if (loaded)
    for (const auto& record : request->result->data)
      if (record.id == dungeon.id) {
        dungeon.boss_hp = record.boss_hp;
        dungeon.boss_level = record.boss_level;
        dungeon.battler.kill_level = record.boss_level;
        // The reopening time is recomputed only when the server's time has changed; otherwise the
        // one set locally after the last fight stands.
        if (record.boss_time != dungeon.boss_time) {
          dungeon.boss_time = record.boss_time;
          dungeon.SetUpdateTime(Corvix::WebRequest::ToDateTime(record.boss_time));
        }
      }
  Refresh(dungeon);
  // Without a fresh record, or with a boss felled meanwhile, no battle starts; the list stays open
  // with the entry already refreshed.
  if (!loaded || dungeon.boss_hp <= 0) {
    fighting_ = false;
    co_return;
  }
  // Both hooks copy this value, so the reward and the reported damage are measured from the same
  // starting health.
  const int hp_before = dungeon.boss_hp;
  // Hides the list without OpenUI(false), which would also release the map; the pause has to hold
  // through the battle until AfterBattle lifts it.
  if (UI) UI->SetActive(false);
  auto reward = [this, &dungeon, hp_before](int& gold, int& exp, std::map<int, int>& itens) {
    // The default rewards run first because exp is overwritten below with what the damage earned;
    // run later, they could replace it.
    BattleEngine::Duel::DefaultRewards(dungeon.battler, gold, exp, itens);
    const auto& boss = BattleController::instance->duel().enemy;
    std::int64_t earned =
        BattleEngine::BossExperience(boss, BattleEngine::BossDamage(hp_before, boss.cur_hp));
    // The sum is 64 bits wide and exp is an int, so a larger amount is capped at INT_MAX instead
    // of wrapping. The text gets the uncapped amount.
    exp = int(std::min<std::int64_t>(earned, INT_MAX));
    return BattleEngine::BossRewardText(earned);
  };
  auto after = [this, &dungeon, hp_before](BattleEndStatus) { AfterBattle(dungeon, hp_before); };
  if (!BattleController::StartBattle(dungeon.battler, reward, after)) {
    fighting_ = false;
    OpenUI(true);
    co_return;
  }
  // The giant slime stands larger than the slimes of the map (the next battle sets it back).
  BattleController::instance->ScaleEnemy(bossScale);
}

void scr_scene_map_boss_portal::AfterBattle(BossDungeon& dungeon, int hp_before) {
  fighting_ = false;
  // With no controller left to ask, the health from before the fight is used, as if the boss had
  // not been hit.
  const int left =
      BattleController::instance ? BattleController::instance->duel().enemy.cur_hp : hp_before;
  const auto damage = BattleEngine::BossDamage(hp_before, left);
  dungeon.boss_hp = int(hp_before - damage);
  // Only the damage goes out: the server subtracts it from the health it holds, so the fights
  // of classmates at the same time all count. The request runs on the request controller, so a
  // lost battle leaving the scene does not cut it short.
  Engine::Log("Chefe da Turma " + std::to_string(dungeon.id) + ": " + std::to_string(damage) +
              " de dano enviado");
  auto request = ApiZelkora::BossDamage(dungeon.id, int(damage));
  request->silent = true;
  (void)request->Send(true, 0);
  SetMapPause(false);
  // Takes the end of the fight as the update time, so a boss felled just now starts its countdown
  // at once, without reloading the list.
  dungeon.SetUpdateTime(Corvix::LocalNow());
  Refresh(dungeon);
}

void RegisterBossPortalComponents() {
  Engine::Registry::Type<scr_scene_map_boss_portal>("scr_scene_map_boss_portal")
      .Field("dungeon_template", &scr_scene_map_boss_portal::dungeon_template)
      .Field("UI", &scr_scene_map_boss_portal::UI)
      .Field("closeButton", &scr_scene_map_boss_portal::closeButton)
      .Field("bossScale", &scr_scene_map_boss_portal::bossScale);
}

}  // namespace Zelkora
