/*
 * Shows the recent events as rows cloned from a template and lets the player like them and filter
 * them by class. Showing the page starts two independent routines: one replaces the events and
 * their rows, the other refills the class dropdown. They meet in the filter, where a dropdown
 * option becomes a text key that is looked up among the keys stored with each event. A like runs
 * as a routine of its own and marks its row once the server has accepted it.
 */
#include "social/feed.h"

#include <algorithm>

#include "avatar/avatar.h"
#include "corvix/menu_controller.h"
#include "corvix/templates.h"
#include "corvix/text.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

using Corvix::Extensions::Find;

void SetActive(Engine::GameObject* row, const char* path, bool active) {
  if (auto* child = row->Find(path)) child->SetActive(active);
}

}  // namespace

// The leading "0" gives an event the key of the first dropdown option, so the unfiltered view
// needs no case of its own: "12,15" becomes "0", "12" and "15".
std::vector<std::string> scr_scene_feed::ClassKeys(const std::string& class_ids) {
  return Corvix::Extensions::Split("0," + class_ids, ',');
}

// Option 0 is not a class, so option n stands for classes[n - 1]. With ids 12 and 15, option 2
// gives "15", while option 3 is past the end and gives none.
std::optional<std::string> scr_scene_feed::FilterKey(const std::vector<ApiZelkora::Class>& classes,
                                                     int dropdown_value) {
  if (dropdown_value < 1) return "0";
  if (static_cast<size_t>(dropdown_value) > classes.size()) return std::nullopt;
  return std::to_string(classes[static_cast<size_t>(dropdown_value) - 1].id);
}

void scr_scene_feed::Awake() {
  // The template lives beside the list, so that it is never one of the rows.
  if (template_) {
    template_->SetActive(false);
    template_->SetParent(gameObject());
  }
  if (dropdown) dropdown->onValueChanged += [this](int value) { ClassFilter(value); };
  if (auto* back = Find<Engine::Button>(gameObject(), "back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

void scr_scene_feed::OnEnable() {
  feeding = StartRoutine(FetchFeed());
  listing = StartRoutine(FetchClasses());
}

Engine::Routine scr_scene_feed::FetchFeed() {
  General::WaitMessage("Carregando feed");
  auto request = ApiZelkora::SocialFeed();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed() && request->NoError()) {
    // The rows go before the list is replaced, since the handles to them live in the old entries.
    // After a failed request both stay as they were.
    for (const auto& entry : events)
      if (entry.go) Engine::Destroy(entry.go.get());
    events = request->result->data;
    for (auto& entry : events) FillRow(entry);
  }
  General::DoneWaiting();
}

// Fills a clone of the template and shows it last. The entry is taken by reference because its
// keys and its row are written back into events, where ClassFilter reads them.
void scr_scene_feed::FillRow(ApiZelkora::cfeed& entry) {
  if (!template_ || !content) return;
  Engine::GameObject* row = Engine::Instantiate(*template_, content.get());
  if (auto* text = Find<Engine::Text>(row, "info/Text")) text->text = entry.text;
  if (auto* amt = Find<Engine::Text>(row, "info/Button/amt"))
    amt->text = std::to_string(entry.likes);
  if (auto* face = row->Find("face/avatar")) {
    AvatarSet avatar;
    (void)avatar.ReadSQL(entry.avatar_parts, entry.avatar_colors);
    avatar.Mount(face, entry.combo, entry.is_king);
  }
  if (auto* back = row->Find("back")) {
    if (auto* image = back->GetComponent<Engine::Image>())
      image->color = General::ComboColor(entry.combo);
    back->SetActive(entry.combo > 0);
  }
  if (auto* like = Find<Engine::Button>(row, "info/Button")) {
    like->interactable = !entry.my_like;
    // The click outlives this call and a later fetch replaces the entries, so it captures the id
    // and a handle to the button instead of the entry.
    Engine::Ref<Engine::Button> handle(like);
    const int id = entry.id;
    like->onClick += [this, id, handle] { (void)StartRoutine(SubmitLike(id, handle)); };
  }
  SetActive(row, "info/Button/Text", !entry.my_like);
  SetActive(row, "info/Button/icon/checkmark", entry.my_like);
  entry.classes = ClassKeys(entry.class_ids);
  entry.go = row;
  row->SetName(std::to_string(entry.id));  // a script or a test finds an event's row by its id
  row->SetActive(true);
}

Engine::Routine scr_scene_feed::FetchClasses() {
  // Locked until the options match classes again; a failed request leaves it locked.
  if (dropdown) dropdown->interactable = false;
  auto request = ApiZelkora::Classes();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) co_return;
  classes = request->result->data;
  if (!dropdown) co_return;
  std::vector<std::string> options{"Todas as Turmas"};
  for (const auto& c : classes) options.push_back(c.name);
  dropdown->ClearOptions();
  dropdown->AddOptions(options);
  dropdown->SetValueWithoutNotify(0);
  dropdown->RefreshShownValue();
  dropdown->interactable = true;
}

void scr_scene_feed::ClassFilter(int dropdown_value) {
  const auto key = FilterKey(classes, dropdown_value);
  if (!key) {
    Engine::LogError("Feed filter: no class at option " + std::to_string(dropdown_value));
    return;
  }
  for (const auto& entry : events)
    if (entry.go)
      entry.go->SetActive(std::find(entry.classes.begin(), entry.classes.end(), *key) !=
                          entry.classes.end());
}

Engine::Routine scr_scene_feed::SubmitLike(int eventId, Engine::Ref<Engine::Button> button) {
  if (button) button->interactable = false;
  auto request = ApiZelkora::SocialLike(eventId);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A reload may have destroyed the row during the request, so the handle is tested again.
  if (!button) co_return;
  // A repeated like is refused inside a delivered reply: its message shows, the count stays.
  if (!request->Suceed() || !request->NoError()) {
    button->interactable = true;
    co_return;
  }
  if (auto* amt = Find<Engine::Text>(button.get(), "amt")) {
    // The new count comes from the shown text: "7" becomes "8", and text that is not a number
    // counts as 0.
    const auto count = Corvix::Extensions::ParseInt(amt->text);
    amt->text = std::to_string(count.value_or(0) + 1);
  }
  SetActive(button->gameObject(), "Text", false);
  SetActive(button->gameObject(), "icon/checkmark", true);
}

void RegisterFeedComponents() {
  Engine::Registry::Type<scr_scene_feed>("scr_scene_feed")
      .Field("dropdown", &scr_scene_feed::dropdown)
      .Field("content", &scr_scene_feed::content)
      .Field("template", &scr_scene_feed::template_);
}

}  // namespace Zelkora
