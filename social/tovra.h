#pragma once
// scr_scene_tovra, the live lesson "Tovra": a class check notices a lesson that a teacher has
// started for the player's class and invites the player; the page "Tovra" lists the class's
// students with a mark for each one present, shows the player's bonuses and closes when the
// teacher ends the lesson. The client only reads the class's activity log.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvix/timers.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/api.h"

namespace Zelkora {

class scr_scene_tovra : public Engine::Behaviour<scr_scene_tovra> {
 public:
  using Activity = ApiZelkora::ctovra_activity;
  static constexpr float kClassCheckPeriod = 30;
  static constexpr float kInClassPeriod = 10;
  static constexpr float kUsersPeriod = 60;
  static constexpr const char* kInvite =
      "Uma aula no Tovra acabou de começar! \nNão esqueça de marcar presença, jovem mago.";
  static constexpr const char* kFinished = "O Tovra terminou! Modo caça liberado novamente.";

  class Student {
   public:
    int user_id = 0, class_id = 0;
    std::string nickname, name_override;
    Engine::Ref<Engine::GameObject> row;
    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::GameObject> onlineGO;
    bool Online() const { return onlineGO && onlineGO->activeSelf(); }
    void Online(bool shown) {
      online_ = shown;
      if (onlineGO) onlineGO->SetActive(shown);
    }
    // The mark as last set, kept while the row is rebuilt.
    bool online() const { return online_; }
    std::string ShownName() const { return nameText ? nameText->text : nickname; }
    void ShownName(const std::string& text) {
      if (nameText) nameText->text = text;
    }

   private:
    bool online_ = false;
  };

  // Shared: the class check runs while the page is closed.
  static inline int tovra_class = 0;
  static inline int last_activity = -1;
  static inline std::vector<Student> students;

  Engine::Ref<Engine::GameObject> studentOptionsPanel;
  Engine::Ref<Engine::Button> startClassBtn;
  Engine::Ref<Engine::GameObject> studentTemplate;
  Engine::Ref<Engine::Text> studentName;
  Engine::Ref<Engine::GameObject> studentOnline;
  Engine::Ref<Engine::Button> studentOptions;
  int options_student_id = 0;

  std::string_view TypeName() const override { return "scr_scene_tovra"; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The first start (in the log's order) that no later finish of its class has ended.
  static std::optional<Activity> OpenLesson(const std::vector<Activity>& log);
  static Engine::Routine ClassCheck();
  static Engine::Routine Join(int class_id, int start_id);
  static Engine::Routine UserUpdate();
  static Engine::Routine InClassUpdate();
  // The lesson state belongs to one signed-in account: forgotten at sign-out.
  static void Reset();
  // Drives the class check from the manager's frame: every 30 seconds while "Perfil" is open
  // and a player is signed in. Installed once at start-up.
  static void InstallClassCheck();

 private:
  static inline Engine::Ref<scr_scene_tovra> page_;
  static inline std::unique_ptr<Corvix::Timer> classCheckTimer_;
  static inline int owner_ = 0;  // the account the lesson state belongs to
  static inline bool asking_ = false, joining_ = false;
  // Made in Start, so that a copy of the page makes its own.
  std::shared_ptr<Corvix::Timer> inClassTimer_, usersTimer_;
  void MakeRow(Student& student);
  static void ClassCheckTick();
  static bool PageShown();
};

void RegisterTovraComponents();

}  // namespace Zelkora
