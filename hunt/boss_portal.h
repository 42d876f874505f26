#pragma once
// The boss portal of the world map: its interaction opens the list of the class dungeons, each
// with the boss's health, the countdown to its reopening and "open"; tapping a living boss
// fights it, and each fight's damage goes to the server, which keeps the health the class shares.

#include <memory>
#include <optional>
#include <vector>

#include "battle/battler.h"
#include "corvix/dates.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_map_boss_portal : public Engine::Behaviour<scr_scene_map_boss_portal> {
 public:
  // One dungeon: the server's record, when it reopens, the boss as a fighter and its entry.
  struct BossDungeon : Zelkora::BossDungeon {
    Corvix::DateTime update_time, nextSunday;
    BattleEngine::Battler battler;
    Engine::Ref<Engine::GameObject> go, openButton;
    Engine::Ref<Engine::Text> remainingTimeText;
    Engine::Ref<Engine::Slider> hp_slider;
    // Also moves the reopening time (the Monday on or after).
    void SetUpdateTime(Corvix::DateTime when);
  };

  static inline scr_scene_map_boss_portal* instance = nullptr;
  Engine::Ref<Engine::GameObject> dungeon_template, UI;
  Engine::Ref<Engine::Button> closeButton;
  float bossScale = 1.35f;  // the boss's picture in battle, against a slime's 1
  // The dungeons once loaded; none while loading or after a failed load.
  std::optional<std::vector<std::shared_ptr<BossDungeon>>> dungeons;
  std::string_view TypeName() const override { return "scr_scene_map_boss_portal"; }

  // Shows or hides the list; the map waits while it is up.
  void OpenUI(bool open);
  // Asks the server to reopen a felled boss whose Monday has come.
  void OpenDungeon(BossDungeon& dungeon);
  // Reloads the dungeon (a classmate may have felled it meanwhile), then fights a living boss.
  void Fight(BossDungeon& dungeon);
  bool fighting() const { return fighting_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Engine::Routine Load();
  Engine::Routine Reopen(BossDungeon& dungeon);
  Engine::Routine Battle(BossDungeon& dungeon);
  void MakeEntry(BossDungeon& dungeon);
  void Refresh(BossDungeon& dungeon);
  void AfterBattle(BossDungeon& dungeon, int hp_before);
  void EnableInteraction(bool enabled);
  Engine::Vector3 scale_{1, 1, 1};
  bool fighting_ = false, reopening_ = false;
};

// The map stands still while the list is up (the map's own pause, read by every map actor).
void SetMapPause(bool pause);

void RegisterBossPortalComponents();

}  // namespace Zelkora
