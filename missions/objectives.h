#pragma once
// Ready-made missions and objectives: hunting a monster, clicking, and the objectives that
// follow the player's statistics (their class names are the goal keys the badges name).

#include <functional>
#include <memory>

#include "missions/mission.h"

namespace Zelkora {

namespace Objectives {

// "kill enemy x": counts kills of the monster `enemy` reported by EnemyKill::OnKill while its
// mission is enabled.
std::shared_ptr<Objective> Hunt(int enemy, int amount);
// "click many times": one more for every frame in which the primary pointer button went down.
std::shared_ptr<Objective> Click(int amount);
void _Click(Objective& objective);

// Statistic objectives: each Update sets the counter from the signed-in player's record.
namespace UserInfo {

class Statistic : public Objective {
 public:
  using Objective::Objective;
  void Update() override;

 protected:
  virtual int Value() const = 0;
};

#define ZELKORA_STATISTIC(key, title)                      \
  class key : public Statistic {                           \
   public:                                                 \
    explicit key(int goal = 0) : Statistic(title, goal) {} \
                                                           \
   protected:                                              \
    int Value() const override;                            \
  };
ZELKORA_STATISTIC(answer, "Responda Questões")
ZELKORA_STATISTIC(answer_r, "Acerte Questões")
ZELKORA_STATISTIC(answer_w, "Erre Questões")
ZELKORA_STATISTIC(combo, "Consiga Combos")
ZELKORA_STATISTIC(combo_max, "Consiga Combos")
ZELKORA_STATISTIC(combo_times, "Complete Quizes sem errar")
ZELKORA_STATISTIC(king_times, "Tome o trono")
ZELKORA_STATISTIC(become_king, "Tome o trono")
ZELKORA_STATISTIC(likes, "Ganhe likes no feed")
ZELKORA_STATISTIC(likes_given, "Dê likes no feed.")
#undef ZELKORA_STATISTIC

// The goal keys, each with the objective it makes from a goal; nothing for an unknown key.
std::shared_ptr<Objective> Make(std::string_view key, int goal);

}  // namespace UserInfo
}  // namespace Objectives

namespace Missions {

// "Hunt Enemies": one Objectives::Hunt, with a reward action.
std::shared_ptr<Mission> Hunt(int enemy, int amount, std::function<bool()> reward);
// "Click": one Objectives::Click, no reward action.
std::shared_ptr<Mission> Click(int amount);
// A loaded mission holds plain objectives: one made here gets its counting back (by its tag).
void Rebind(Mission& mission);
// The first mission of a fresh board.
void Starting();
// The profile's development action: a random click mission "missao N" with a reward prompt,
// then the board's ready-made click mission, both added to the board.
void GenerateRandomMission();
inline constexpr const char* kRandomRewardText = "missao completada. Ganhou um nada.\nParabens.";
inline constexpr int kStartingMonster = 1, kStartingKills = 5;

}  // namespace Missions

}  // namespace Zelkora
