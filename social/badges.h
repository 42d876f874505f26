#pragma once
// scr_scene_badges, the page "Medalhas": one row per badge the server defines for the player.
// Each badge is a mission of one statistic objective, so its progress follows the player's own
// counters; the rows are filled again every time the page is shown.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "missions/mission.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_badges : public Engine::Behaviour<scr_scene_badges> {
 public:
  static constexpr const char* kUnknownBadgeText =
      "Uma medalha nao pode ser carregada, talvez sua versão do jogo nao seja a mais "
      "recente.\nVerifique se há uma atualiação para baixar";
  static inline std::vector<std::shared_ptr<Mission>> badgeList;

  Engine::Ref<Engine::GameObject> templateRow;  // "template" in the layout
  Engine::Ref<Engine::Button> back;
  std::vector<Engine::Ref<Engine::GameObject>> gameObjectList;

  std::string_view TypeName() const override { return "scr_scene_badges"; }
  void Awake() override;
  void OnEnable() override;

  // Replaces badgeList; a badge with a goal key this game does not know is left out. False
  // when one was left out.
  static bool ParseBadges(const std::vector<BadgeInfo>& badges);
  // "user/badges" into badgeList (empty when the download fails). When badges were left out,
  // the player is told once, and the routine ends when the prompt is closed.
  static Engine::Routine DownloadProgress();
  // "completed/all", the home page's line for the badges.
  static std::string Summary();

  static void Fill(Engine::GameObject& row, const Mission& badge);

 private:
  void Refill();
};

void RegisterBadgeComponents();

}  // namespace Zelkora
