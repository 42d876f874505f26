#pragma once
// AdminTool: one group of the administrators' repair controls on the hub (reset the player's
// answers or whole progress, change the player's classes, look up a class by its code, mark the
// right options of the question on screen, sign in as another user). The groups show only for
// the required role while the shared switch is on (or the group is fixed); the console command
// "admin_tool" turns the switch on for an administrator. The server checks the role again on
// every "adm/..." route: hiding the controls is a convenience, not the guard.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/api.h"
#include "net/records.h"
#include "social/ranking.h"

namespace Zelkora {

class AdminTool : public Engine::Behaviour<AdminTool> {
 public:
  // The reply of the right-answer lookup: the answer bits of the question.
  struct _correct : ApiZelkora::cbase {
    int correct = 0;
    ENGINE_JSON_RECORD_DERIVED(cbase, correct)
  };
  // The reply of the class lookup: the class as a ranking entry (no id when none was found).
  struct cclass_entry : ApiZelkora::cbase {
    std::string type;
    int id = 0;
    std::string name, short_name;
    ENGINE_JSON_RECORD_DERIVED(cbase, type, id, name, short_name)
  };

  static constexpr const char* kAnswersReset = "Answers Reseted";
  static constexpr const char* kResetFailed = "Reset Failed";
  static constexpr const char* kClassChanged = "Class Changed";
  static constexpr const char* kChangeFailed = "Change Failed";
  static constexpr const char* kOperationFailed = "erro na operaçao";
  static constexpr const char* kClassCodePrompt = "Codigo de Turma";
  static constexpr const char* kNoClassFound = "Não foi encontrada turma com o codigo: ";
  static constexpr const char* kUserIdPrompt = "user id";
  static constexpr const char* kWrongId = "wrong id";
  static constexpr const char* kOpened = "Ferramentas do administrador abertas";
  static constexpr const char* kRefused =
      "Apenas administradores podem abrir as ferramentas do administrador";

  UserRole requiredRole = UserRole::admin;
  bool fix = false;  // shown whatever the switch says (still only for the required role)
  // The hub page the group's actions work on ("Quiz", "Ranking"); elsewhere its buttons rest.
  std::string page;
  Engine::Ref<Engine::InputField> codes;
  Engine::Ref<Engine::Button> resetAnswersButton, setClassesButton, resetAllButton, viewClassButton,
      rightItemsButton, loginAsButton, closeButton;
  // The group's controls below its header: the header's button folds them away (and every
  // action does), so that the page under them stays in reach.
  Engine::Ref<Engine::GameObject> body;
  Engine::Ref<Engine::Button> expandButton;
  // Says that the right options of the question on screen were marked (until the next one).
  Engine::Ref<Engine::Text> status;
  static constexpr const char* kMarked = "Certas marcadas";
  // The class found by the last lookup.
  std::shared_ptr<scr_scene_ranking::Ranking> rankingInView;

  static inline bool debugMode = false;
  static inline std::vector<Engine::Ref<AdminTool>> objList;

  std::string_view TypeName() const override { return "AdminTool"; }
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  // (The switch or fix) and the signed-in user has the required role.
  bool Active() const;
  // Sets the switch and shows or hides every group by its Active.
  static void Show(bool b);
  // The switch: on only in the session it was turned on in, so a sign-out turns it off.
  static bool Shown();
  // The console command: opens the tool for an administrator; the text says what happened.
  static std::string OpenFromConsole();

  // The actions; each returns its routine (already running on this group).
  Engine::Routine ResetAnswers();
  Engine::Routine SetClasses(Engine::InputField* field);
  Engine::Routine ResetAll();
  Engine::Routine ViewClassRanking();
  Engine::Routine SelectRightItems();
  Engine::Routine LoginAs();

 private:
  bool PageShown() const;
  void Fold();
  Engine::Routine ResettingAnswers();
  Engine::Routine SettingClasses(std::string typed);
  Engine::Routine ResettingAll();
  Engine::Routine LookingUpClass();
  Engine::Routine SelectingRightItems();
  Engine::Routine SigningInAs();

  std::string statusIdle_;
  int markedQuestion_ = 0;

  static inline bool show_ = false;
  static inline std::string session_;  // the token the switch was turned on with
};

void RegisterAdminComponents();

}  // namespace Zelkora
