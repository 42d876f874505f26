/*
 * Downloads the player's badges, turns each into a mission with a single objective and shows them
 * as rows. DownloadProgress fills `badgeList` through ParseBadges; OnEnable then updates the
 * badges' progress and Refill writes it into the rows. The rows are copies of a hidden template
 * and are reused from one showing to the next.
 */
#include "social/badges.h"

#include <algorithm>

#include "accounts/account_service.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "engine/core/registry.h"
#include "missions/objectives.h"
#include "net/api.h"

namespace Zelkora {
namespace {

void SetText(Engine::GameObject& row, std::string_view path, const std::string& value) {
  if (auto* text = Corvix::Extensions::Find<Engine::Text>(&row, path)) text->text = value;
}

}  // namespace

// A record whose goal yields no objective is skipped and the others are kept. Five records with
// one unknown leave four badges, and 4 == 5 gives false, which makes DownloadProgress show its
// prompt.
bool scr_scene_badges::ParseBadges(const std::vector<BadgeInfo>& badges) {
  badgeList.clear();
  for (const BadgeInfo& record : badges) {
    auto objective = Objectives::UserInfo::Make(record.goal_key, record.goal_value);
    if (!objective) continue;
    auto badge = Mission::Make(record.name, "", {}, {objective});
    badge->Enable();
    badge->Update();
    badgeList.push_back(std::move(badge));
  }
  return badgeList.size() == badges.size();
}

Engine::Routine scr_scene_badges::DownloadProgress() {
  badgeList.clear();
  auto request = ApiZelkora::Badges();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // ParseBadges runs only after a successful answer with a result. A failed request ends here
  // without a prompt and leaves the list empty, as it was cleared above.
  if (!request->Suceed() || !request->result || ParseBadges(request->result->data)) co_return;
  // The account fetch waits here, so the scene it loads next cannot take the prompt away unseen.
  auto shown = Corvix::UserInput::Popup(kUnknownBadgeText);
  co_await shown;
}

std::string scr_scene_badges::Summary() {
  const auto done = std::ranges::count_if(badgeList, [](const auto& b) { return b->Completed(); });
  return std::to_string(done) + "/" + std::to_string(badgeList.size());
}

void scr_scene_badges::Fill(Engine::GameObject& row, const Mission& badge) {
  const bool completed = badge.Completed();
  if (auto* icon = Corvix::Extensions::Find<Engine::Image>(&row, "header/icon"))
    icon->SetEnabled(completed);
  if (auto* noIcon = row.Find("header/icon/no icon")) noIcon->SetActive(!completed);
  SetText(row, "header/icon/no icon/text", badge.DisplayProgress());
  SetText(row, "header/name", badge.Name);
  // ParseBadges gives each mission exactly one objective, so front() has an element; a mission
  // without any must not be passed in.
  const auto& objective = badge.Objectives.front();
  SetText(row, "header/progress",
          completed ? ""
                    : std::to_string(objective->Current()) + "/" + std::to_string(objective->Goal));
  SetText(row, "details/description", objective->Name);
  // The right anchor follows Progress: 0.4 puts it two fifths of the way across the parent.
  if (auto* mask = row.Find("shadow/loading mask"))
    if (auto* rect = mask->rectTransform()) rect->anchorMax = {badge.Progress, 1};
}

void scr_scene_badges::Awake() {
  if (templateRow) templateRow->SetActive(false);
  if (back)
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

void scr_scene_badges::OnEnable() {
  // Updated before Refill, because Fill takes the badge as const and only reads its progress.
  for (const auto& badge : badgeList) badge->Update();
  Refill();
}

// Every showing: the player's counters have moved since the last one (a quiz, a like).
void scr_scene_badges::Refill() {
  if (!templateRow) return;
  // Drops the handles of destroyed rows, so that the dereference in the loop does not meet an
  // empty one.
  std::erase_if(gameObjectList, [](const auto& row) { return !row; });
  for (size_t i = 0; i < badgeList.size(); ++i) {
    if (i == gameObjectList.size())
      gameObjectList.push_back(Engine::Instantiate(*templateRow, templateRow->parent()));
    Engine::GameObject& row = *gameObjectList[i];
    row.SetActive(true);
    Fill(row, *badgeList[i]);
  }
  // Surplus rows are hidden and kept for later: after five badges, a list of three leaves two rows
  // inactive.
  for (size_t i = badgeList.size(); i < gameObjectList.size(); ++i)
    gameObjectList[i]->SetActive(false);
}

void RegisterBadgeComponents() {
  WebServer::DownloadProgress = &scr_scene_badges::DownloadProgress;
  Engine::Registry::Type<scr_scene_badges>("scr_scene_badges")
      .Field("template", &scr_scene_badges::templateRow)
      .Field("back", &scr_scene_badges::back);
}

}  // namespace Zelkora
