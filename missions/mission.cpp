/*
 * Builds missions with their objectives in one step and stores the game's own texts behind the
 * framework's part.
 */
#include "missions/mission.h"

namespace Zelkora {

std::shared_ptr<Mission> Mission::Make(
    std::string name, std::string briefing, std::function<bool()> rewardAction,
    const std::vector<std::shared_ptr<Corvix::Mission::Objective>>& objectives) {
  auto mission =
      std::make_shared<Mission>(std::move(name), std::move(briefing), std::move(rewardAction));
  mission->AddObjective(objectives);
  return mission;
}

void Mission::Persist(Corvix::Archive& archive) {
  Corvix::Mission::Mission::Persist(archive);
  // The reward, icon and help button are not stored.
  archive.Member("tag", tag);
  archive.Member("helpText", helpText);
}

}  // namespace Zelkora
