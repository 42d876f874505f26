/*
 * Keeps the player's missions in two static lists, updates those in progress each frame and
 * mirrors them on cards. Init builds the controller object that outlives scenes, then loads the
 * board file or starts a fresh board; OnDestroy writes it back. Cards are made lazily: RefreshCard
 * asks the living panel for one whenever a mission has none, so missions may exist before a panel
 * does. One panel is carried from scene to scene, parked under the controller by LateUpdate and
 * put in place by MissionBoardUI::Start.
 */
#include "missions/mission_board.h"

#include <sodium.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "corvix/display.h"
#include "corvix/menu_controller.h"
#include "corvix/serializer.h"
#include "corvix/templates.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/storage/data_folder.h"
#include "missions/objectives.h"

namespace Zelkora {
namespace {

// The board in its stored order, read into temporaries first.
struct Lists {
  std::vector<std::shared_ptr<Mission>> inProgress, completed;
};

// The order is the file format and must match the two ReadList calls in Load: with two in progress
// and one completed it writes 2, two missions, 1, one mission.
bool WriteLists() {
  for (const auto* list : {&MissionBoard::InProgress, &MissionBoard::Completed}) {
    if (!Corvix::Serializer::Serialize(int(list->size()))) return false;
    for (const auto& mission : *list)
      if (!Corvix::Serializer::Serialize(mission)) return false;
  }
  return true;
}

bool ReadList(std::vector<std::shared_ptr<Mission>>& into) {
  auto count = Corvix::Serializer::Deserialize<int>();
  // A negative count or an empty mission means a damaged file; the list may then be half filled,
  // so Load drops it.
  if (!count || *count < 0) return false;
  for (int i = 0; i < *count; ++i) {
    auto mission = Corvix::Serializer::Deserialize<std::shared_ptr<Mission>>();
    if (!mission || !*mission) return false;
    into.push_back(std::move(*mission));
  }
  return true;
}

// The serializer's streams are files: bytes and Base64 text go through a private temporary one.
std::string TempPath() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) folder = ".";
  // The process number keeps two running games apart; calls within one game share the name.
  return (folder / ("zelkora-board-" + std::to_string(::getpid()) + ".data")).string();
}

void SetText(Engine::GameObject* card, std::string_view path, const std::string& value) {
  if (auto* text = Corvix::Extensions::Find<Engine::Text>(card, path)) text->text = value;
}

}  // namespace

void MissionBoard::Awake() {
  instance = this;
}

void MissionBoard::Update() {
  // Goes over a copy, because an update may add to or clear the list, and the copy's pointers keep
  // each mission alive meanwhile.
  for (const auto& mission : std::vector(InProgress)) {
    mission->Update();
    RefreshCard(*mission);
  }
}

// A scene change is about to take the panel with the page that holds it: keep it here, hidden,
// for the next scene's panel to take its place.
void MissionBoard::LateUpdate() {
  auto* panel = MissionBoardUI::instance.get();
  if (!panel || !Engine::World::Get().SceneLoadPending()) return;
  Engine::GameObject* object = panel->gameObject();
  if (object->IsChildOf(gameObject())) return;
  object->SetActive(false);
  object->SetParent(gameObject());
}

void MissionBoard::OnDestroy() {
  // Only the controller that is the current instance saves, so a second one going away writes
  // nothing.
  if (instance.get() == this) {
    const std::string path = Engine::DataFolder::File(kFileName);
    if (!path.empty() && !Save(path)) Engine::LogError("MissionBoard: cannot save " + path, error_);
    if (calendar && !calendar->path().empty() && !calendar->Save())
      Engine::LogError("MissionBoard: cannot save the calendar", calendar->path());
  }
}

// The icon and briefing are set once, when the card is made; objectives and title change with
// progress and are rewritten on each call.
void MissionBoard::RefreshCard(Mission& mission) {
  Engine::GameObject* card = mission.transform.get();
  if (!card) {
    // A mission added (or loaded) before a panel was there, or whose panel went with its scene.
    if (!MissionBoardUI::instance) return;
    card = MissionBoardUI::instance->NewCard();
    if (!card) return;
    mission.transform = card;
    if (auto* icon = Corvix::Extensions::Find<Engine::Image>(card, "header/icon"))
      icon->sprite = mission.icon;
    SetText(card, "body/briefing", mission.Briefing);
  }
  SetText(card, "body/objectives", mission.DisplayObjectives());
  SetText(card, "header/title", mission.Name + " " + mission.DisplayCounter());
}

void MissionBoard::AddMission(const std::shared_ptr<Mission>& mission) {
  if (!mission) return;
  if (!MissionBoardUI::instance)
    Engine::Log("MissionBoard: no panel yet; the card of this mission waits for one",
                mission->Name);
  InProgress.push_back(mission);
  RefreshCard(*mission);
  // Enabled last, when the mission is already on the list.
  mission->Enable();
}

bool MissionBoard::Save(const std::string& path) {
  error_.clear();
  if (!Corvix::Serializer::Write(path)) {
    error_ = Corvix::Serializer::Error();
    Corvix::Serializer::Close();
    return false;
  }
  const bool written = WriteLists();
  if (!written) error_ = Corvix::Serializer::Error();
  // Closing runs even after a failed write, and its own failure also fails the save; the first
  // error is the one kept.
  const bool closed = Corvix::Serializer::Close();
  if (written && !closed) error_ = Corvix::Serializer::Error();
  return written && closed;
}

bool MissionBoard::Load(const std::string& path) {
  error_.clear();
  if (!Corvix::Serializer::Read(path)) {
    error_ = Corvix::Serializer::Error();
    Corvix::Serializer::Close();
    return false;
  }
  Lists read;
  // The completed list is read only if the first succeeded, as it starts where that one ends.
  const bool ok = ReadList(read.inProgress) && ReadList(read.completed);
  if (!ok)
    error_ =
        Corvix::Serializer::Error().empty() ? "not a mission board" : Corvix::Serializer::Error();
  Corvix::Serializer::Close();
  if (!ok) return false;
  InProgress.clear();
  Completed.clear();
  for (auto& mission : read.inProgress) {
    // Rebind may swap the objective, so it comes before the mission is enabled.
    Missions::Rebind(*mission);
    mission->Enabled(true);
    InProgress.push_back(std::move(mission));
  }
  Completed = std::move(read.completed);
  return true;
}

std::vector<uint8_t> MissionBoard::ToBytes() {
  const std::string path = TempPath();
  std::vector<uint8_t> bytes;
  if (Save(path)) Engine::Files::ReadAll(path, bytes);
  std::remove(path.c_str());
  return bytes;
}

std::string MissionBoard::ToBase64() {
  const std::vector<uint8_t> bytes = ToBytes();
  // The length macro counts a closing zero byte: 3 bytes give 4 characters plus 1, so 5; the
  // resize below cuts at that zero.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

bool MissionBoard::FromBase64(const std::string& text) {
  // Decoding never gives more bytes than characters (8 give at most 6), so the text's size is room
  // enough.
  std::vector<uint8_t> bytes(text.size());
  size_t length = 0;
  // No characters are ignored and no end pointer is taken, so a line break or trailing text makes
  // the decoding fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    error_ = "not Base64 text";
    return false;
  }
  bytes.resize(length);
  const std::string path = TempPath();
  if (!Engine::Files::WriteAtomically(path, bytes, &error_)) return false;
  const bool loaded = Load(path);
  std::remove(path.c_str());
  return loaded;
}

void MissionBoard::Clear() {
  InProgress.clear();
  Completed.clear();
}

std::string MissionBoard::Summary() {
  // Only the in-progress list counts: one finished of three there gives "1/3", whatever Completed
  // holds.
  const auto done = std::ranges::count_if(InProgress, [](const auto& m) { return m->Completed(); });
  return std::to_string(done) + "/" + std::to_string(InProgress.size());
}

void MissionBoard::Init() {
  Clear();
  calendar = std::make_unique<Corvix::DailyMission>(Corvix::DailyMission::kFileName);
  auto* controller = Engine::GameObject::Create("Mission Controller");
  controller->AddComponent<MissionBoard>();
  Engine::DontDestroyOnLoad(controller);
  const std::string path = Engine::DataFolder::File(kFileName);
  if (!path.empty() && Engine::Files::Exists(path)) {
    if (Load(path)) {
      // A loaded mission listens to its events again (completed ones stay quiet).
      for (const auto& mission : InProgress)
        if (mission->Enabled()) mission->RegisterAll(true);
      // Even an empty loaded board is kept; the starting mission is for a missing or damaged file.
      return;
    }
    // Moved away first, or the save in OnDestroy would write over it.
    const std::string aside = Engine::Files::SetAside(path);
    Engine::LogError("MissionBoard: " + path + " is damaged (" + error_ + "); kept as " +
                     (aside.empty() ? "is" : aside) + ", starting an empty board");
  }
  Missions::Starting();
}

void MissionBoardUI::Start() {
  MissionBoardUI* living = instance.get();
  if (living && living != this) {
    // The one panel takes this one's place in the scene.
    Engine::GameObject* panel = living->gameObject();
    Engine::GameObject* here = gameObject();
    // The sibling index keeps the drawing order the scene gave its own panel.
    panel->SetParent(here->parent(), here->SiblingIndex());
    if (auto* to = panel->rectTransform())
      if (auto* from = here->rectTransform()) Corvix::Extensions::CopyPosition(*to, *from);
    panel->SetActive(true);
    Engine::Destroy(here);
    return;
  }
  instance = this;
  if (templateCard) templateCard->SetActive(false);
}

Engine::GameObject* MissionBoardUI::NewCard() const {
  if (!templateCard) return nullptr;
  // Without a content object the copies lie beside their template.
  Engine::GameObject* parent = content ? content.get() : templateCard->parent();
  Engine::GameObject* card = Engine::Instantiate(*templateCard, parent);
  card->SetActive(true);
  return card;
}

void scr_scene_missions::Awake() {
  if (back)
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

void RegisterMissionComponents() {
  Engine::Registry::Type<scr_scene_missions>("scr_scene_missions")
      .Field("back", &scr_scene_missions::back);
  Engine::Registry::Type<MissionBoard>("MissionBoard");
  // The registered name "template" is a C++ keyword and cannot name a member, so it maps to
  // templateCard.
  Engine::Registry::Type<MissionBoardUI>("MissionBoardUI")
      .Field("content", &MissionBoardUI::content)
      .Field("template", &MissionBoardUI::templateCard);
}

}  // namespace Zelkora
