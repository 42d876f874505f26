/*
 * Lets a player notice, join and follow a live lesson by polling a log of activities. A tick
 * hooked to General's update runs the class check, which looks for an open lesson in the log, asks
 * the player where needed and starts Join. Join sets the shared lesson state, reads the students
 * and then the log, and opens the page. While the page gets updates, its two timers repeat those
 * reads. The state is static because the check runs without a page; the page only adds rows and
 * marks to it. Routines suspend at requests and prompts, so they test the shared state again when
 * they resume.
 */
#include "social/tovra.h"

#include <algorithm>

#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/requests.h"
#include "corvix/templates.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "net/web_server.h"
#include "shell/general.h"
#include "social/profile.h"

namespace Zelkora {
namespace {

constexpr const char* kPageName = "Tovra";
constexpr const char* kScene = "Perfil";

bool OnProfileScene() {
  return Engine::World::Get().ActiveScene().Name() == kScene;
}

// A finish ends a start when it comes after it: a later time, or the same second and a later
// entry (ids grow with time).
bool After(const scr_scene_tovra::Activity& a, const scr_scene_tovra::Activity& b) {
  return a.created > b.created || (a.created == b.created && a.id > b.id);
}

// The log, silently, with its dates read; none when the request failed.
Engine::Routine FetchLog(
    std::shared_ptr<std::optional<std::vector<scr_scene_tovra::Activity>>> out) {
  auto request = ApiZelkora::TovraActivities();
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // On failure the optional stays unset, which lets callers tell a failed request from a log with
  // no entries.
  if (!request->Suceed() || !request->result || request->result->error_code != 0) co_return;
  auto log = request->result->data;
  for (auto& entry : log) entry.created = Corvix::WebRequest::ToDateTime(entry.created_at);
  *out = std::move(log);
}

}  // namespace

std::optional<scr_scene_tovra::Activity> scr_scene_tovra::OpenLesson(
    const std::vector<Activity>& log) {
  for (const auto& start : log) {
    if (start.type != "start") continue;
    // For one class with start 40, finish 45 and start 50 in time order, 45 ends start 40 but
    // comes before start 50, so 50 is returned. A finish of another class ends nothing.
    const bool ended = std::any_of(log.begin(), log.end(), [&](const Activity& e) {
      return e.type == "finish" && e.class_id == start.class_id && After(e, start);
    });
    if (!ended) return start;
  }
  return std::nullopt;
}

void scr_scene_tovra::Reset() {
  tovra_class = 0;
  // Below any id from zero up, so the first entry read counts as fresh.
  last_activity = -1;
  students.clear();
  asking_ = false;
  joining_ = false;
  owner_ = 0;
}

// The flag keeps a repeated registration from subscribing twice, which would update the timer
// twice per frame.
void scr_scene_tovra::InstallClassCheck() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  General::OnUpdate += [] { ClassCheckTick(); };
}

void scr_scene_tovra::ClassCheckTick() {
  if (!WebServer::UserReady) {
    if (owner_ != 0) Reset();
    return;
  }
  // Also catches a change of account with no signed-out frame between. Reset zeroes owner_, so the
  // new id has to be stored after it; the other way round the state would be wiped again on the
  // next frame.
  if (owner_ != UserInfo::User.id) {
    Reset();
    owner_ = UserInfo::User.id;
  }
  // The invitation waits for the prompts of the hub's entry (privacy, daily reward) to close.
  if (!OnProfileScene() || !scr_scene_profile::greeted || Corvix::UserInput::currentInstance)
    return;
  if (!classCheckTimer_) {
    classCheckTimer_ = std::make_unique<Corvix::Timer>(true, [] {
      if (General::instance) (void)General::StartRoutine(ClassCheck());
    });
    classCheckTimer_->Time(kClassCheckPeriod);  // the first check as soon as the hub is free
  }
  classCheckTimer_->Update(kClassCheckPeriod);
}

bool scr_scene_tovra::PageShown() {
  return page_ && page_->gameObject()->activeInHierarchy();
}

Engine::Routine scr_scene_tovra::ClassCheck() {
  if (!WebServer::UserReady || asking_ || joining_) co_return;
  if (tovra_class > 0) {
    // Still in the lesson after leaving its page: the way back is offered, the lesson goes on.
    if (PageShown()) co_return;
    asking_ = true;
    auto asked = Corvix::UserInput::Choice01(kInvite, -1, "Entrar", "Depois...");
    co_await asked;
    asking_ = false;
    if (asked.value() && tovra_class > 0 && OnProfileScene())
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Open(kPageName);
    co_return;
  }
  auto log = std::make_shared<std::optional<std::vector<Activity>>>();
  Engine::Routine fetching = FetchLog(log);
  co_await fetching;
  // The lesson state is shared and may have changed while the request ran.
  if (!*log || tovra_class > 0) co_return;
  const auto open = OpenLesson(**log);
  if (!open) co_return;
  const int me = UserInfo::User.id;
  // A "check" entry of this player after the lesson's start means presence is already marked, so
  // Join follows without an invitation.
  const bool present = std::any_of((*log)->begin(), (*log)->end(), [&](const Activity& e) {
    return e.type == "check" && e.user_id == me && e.class_id == open->class_id && e.id > open->id;
  });
  if (!present) {
    asking_ = true;
    auto asked = Corvix::UserInput::Choice01(kInvite, -1, "Entrar", "Depois...");
    co_await asked;
    asking_ = false;
    // A refusal is not stored, so a later check can invite again while the lesson stays open.
    if (!asked.value()) co_return;
  }
  if (OnProfileScene()) (void)General::StartRoutine(Join(open->class_id, open->id));
}

Engine::Routine scr_scene_tovra::Join(int class_id, int start_id) {
  General::WaitMessage("Entrando no Tovra");
  joining_ = true;
  // Set before the two updates below, since both return at once while the class is 0.
  tovra_class = class_id;
  // Everything before the lesson's own start belongs to earlier lessons: an old finish must not
  // end this one, nor old bonuses pop up again.
  last_activity = std::max(last_activity, start_id);
  // Students come before the log: a "check" marks only students already listed, and the cursor
  // moves past it, so it would not be applied again later.
  Engine::Routine users = UserUpdate();
  co_await users;
  Engine::Routine log = InClassUpdate();
  co_await log;
  // The log just read may have held the finish, which sets the class to 0; then the page stays
  // closed.
  if (tovra_class == class_id && OnProfileScene())
    if (auto* menu = Corvix::MenuController::instance.get()) menu->Open(kPageName);
  General::DoneWaiting();
}

Engine::Routine scr_scene_tovra::UserUpdate() {
  if (tovra_class <= 0) co_return;
  auto request = ApiZelkora::TovraUsers(tovra_class);
  request->silent = true;
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->result || request->result->error_code != 0) co_return;
  for (const auto& user : request->result->data) {
    // Known students are skipped so that their row and presence mark survive the refresh. Users
    // absent from the reply stay listed.
    const bool listed = std::any_of(students.begin(), students.end(),
                                    [&](const Student& s) { return s.user_id == user.user_id; });
    if (listed) continue;
    Student student;
    student.user_id = user.user_id;
    student.class_id = user.class_id;
    student.nickname = user.nickname;
    student.name_override = user.name_override;
    students.push_back(std::move(student));
    if (page_) page_->MakeRow(students.back());
  }
}

Engine::Routine scr_scene_tovra::InClassUpdate() {
  auto log = std::make_shared<std::optional<std::vector<Activity>>>();
  Engine::Routine fetching = FetchLog(log);
  co_await fetching;
  if (!*log || tovra_class <= 0) co_return;
  std::vector<Activity> fresh;
  for (const auto& entry : **log)
    if (entry.id > last_activity && entry.class_id == tovra_class) fresh.push_back(entry);
  if (fresh.empty()) co_return;
  // Moved before any popup is awaited, so an update that starts meanwhile does not handle the same
  // entries twice. The last entry's id serves as the cursor, which relies on the log listing ids
  // in ascending order.
  last_activity = fresh.back().id;
  for (const auto& entry : fresh) {
    if (entry.type == "finish") {
      // Cleared before the popup, so updates started while it is open find no lesson and stop.
      tovra_class = 0;
      auto shown = Corvix::UserInput::Popup(kFinished);
      co_await shown;
      // The player may have moved to another page during the popup; only the lesson's own page is
      // closed.
      if (auto* menu = Corvix::MenuController::instance.get();
          menu && page_ && menu->currentPage.get() == page_->gameObject())
        menu->Back(true);
      co_return;
    }
    if (entry.type == "check") {
      for (auto& student : students)
        if (student.user_id == entry.user_id) student.Online(true);
    } else if (entry.type == "request") {
      // A request clears every mark and later checks set them again, so order matters: request 60
      // followed by a check 61 from student 7 leaves only student 7 marked.
      for (auto& student : students) student.Online(false);
    } else if (entry.type == "bonus") {
      if (entry.target == UserInfo::User.id) {
        auto shown = Corvix::UserInput::Popup("Voce foi bonificado com " + entry.value);
        co_await shown;
      }
    } else if (entry.type != "start") {
      Engine::LogError("Invalid Tovra command: " + entry.type);
    }
  }
}

void scr_scene_tovra::Awake() {
  // Static routines reach the page through this reference, so UserUpdate can make rows before
  // Start has run; Start then rebuilds them.
  page_ = this;
  if (studentTemplate) studentTemplate->SetActive(false);
  if (studentOptionsPanel) {
    studentOptionsPanel->SetActive(false);
    if (auto* close = Corvix::Extensions::Find<Engine::Button>(studentOptionsPanel.get(), "close"))
      close->onClick += [this] { studentOptionsPanel->SetActive(false); };
  }
  // The teacher's actions live on the teacher's page; the button has none here.
  if (startClassBtn) startClassBtn->gameObject()->SetActive(false);
  if (auto* back = Corvix::Extensions::Find<Engine::Button>(gameObject(), "back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
}

void scr_scene_tovra::Start() {
  // Rows made for an earlier scene went with it: every listed student gets a row of this one.
  for (auto& student : students) MakeRow(student);
  inClassTimer_ =
      std::make_unique<Corvix::Timer>(true, [this] { (void)StartRoutine(InClassUpdate()); });
  usersTimer_ = std::make_shared<Corvix::Timer>(true, [this] { (void)StartRoutine(UserUpdate()); });
}

void scr_scene_tovra::OnDestroy() {
  // A newer page may already have taken the reference in its Awake, and destroying the older one
  // must not clear it.
  if (page_.get() == this) page_ = nullptr;
}

// Builds a student's row from the template and replaces the previous one. Without a template or
// its parent, the student stays listed and gets no new row.
void scr_scene_tovra::MakeRow(Student& student) {
  if (!studentTemplate || !studentTemplate->parent()) return;
  if (student.row) Engine::Destroy(student.row.get());
  Engine::GameObject* row = Engine::Instantiate(*studentTemplate, studentTemplate->parent());
  row->SetName(std::to_string(student.user_id));
  row->SetActive(true);
  // The page's references point into the template. The path from the template to a part is looked
  // up again inside the copy to find the row's own part.
  const auto path = [this](const Engine::Component* part) {
    return part ? Corvix::Extensions::PathTo(studentTemplate.get(), part->gameObject())
                : std::nullopt;
  };
  student.row = row;
  if (auto at = path(studentName.get()))
    student.nameText = Corvix::Extensions::Find<Engine::Text>(row, *at);
  if (studentOnline)
    if (auto at = Corvix::Extensions::PathTo(studentTemplate.get(), studentOnline.get()))
      student.onlineGO = row->Find(*at);
  student.ShownName(student.nickname);
  // Applies the remembered mark to the new row, whose marker otherwise keeps the template's state.
  student.Online(student.online());
  if (auto at = path(studentOptions.get()))
    if (auto* options = Corvix::Extensions::Find<Engine::Button>(row, *at)) {
      // Only a teacher (any role above the plain player) has actions on a student.
      options->gameObject()->SetActive(UserInfo::User.role != UserRole::player);
      // The handler captures the id and not the student, because growing the students vector can
      // move its elements.
      const int id = student.user_id;
      options->onClick += [this, id] {
        // One panel serves all rows; this id records whose button opened it.
        options_student_id = id;
        if (studentOptionsPanel) studentOptionsPanel->SetActive(true);
      };
    }
}

void scr_scene_tovra::Update() {
  if (inClassTimer_) inClassTimer_->Update(kInClassPeriod);
  if (usersTimer_) usersTimer_->Update(kUsersPeriod);
}

void RegisterTovraComponents() {
  Engine::Registry::Type<scr_scene_tovra>("scr_scene_tovra")
      .Field("studentOptionsPanel", &scr_scene_tovra::studentOptionsPanel)
      .Field("startClassBtn", &scr_scene_tovra::startClassBtn)
      .Field("studentTemplate", &scr_scene_tovra::studentTemplate)
      .Field("studentName", &scr_scene_tovra::studentName)
      .Field("studentOnline", &scr_scene_tovra::studentOnline)
      .Field("studentOptions", &scr_scene_tovra::studentOptions);
  // Hooked at registration, so the class check does not depend on a page having been created.
  scr_scene_tovra::InstallClassCheck();
}

}  // namespace Zelkora
