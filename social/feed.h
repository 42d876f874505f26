#pragma once
// scr_scene_feed, the page "Feed" of "Perfil": the recent events of the player's classes as the
// server words them, each with the avatar of its player and a like button, filtered by class.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"
#include "net/api.h"

namespace Zelkora {

class scr_scene_feed : public Engine::Behaviour<scr_scene_feed> {
 public:
  Engine::Ref<Engine::Dropdown> dropdown;
  Engine::Ref<Engine::GameObject> content;
  Engine::Ref<Engine::GameObject> template_;

  std::vector<ApiZelkora::cfeed> events;
  std::vector<ApiZelkora::Class> classes;

  std::string_view TypeName() const override { return "scr_scene_feed"; }
  void Awake() override;
  void OnEnable() override;

  void ClassFilter(int dropdown_value);
  // The filter key of an option: "0" (every class) for the first, else the class's id; none for
  // an option the class list does not hold (the list changed under the dropdown).
  static std::optional<std::string> FilterKey(const std::vector<ApiZelkora::Class>& classes,
                                              int dropdown_value);
  // "0," + the event's class ids, split at the commas.
  static std::vector<std::string> ClassKeys(const std::string& class_ids);
  Engine::Routine feeding, listing;

 private:
  Engine::Routine FetchFeed();
  Engine::Routine FetchClasses();
  Engine::Routine SubmitLike(int eventId, Engine::Ref<Engine::Button> button);
  void FillRow(ApiZelkora::cfeed& entry);
};

void RegisterFeedComponents();

}  // namespace Zelkora
