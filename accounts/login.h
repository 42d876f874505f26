#pragma once
// scr_scene_login, the controller of the scene "Login": the saved accounts with one-tap
// sign-in, the e-mail and password form, the two guest forms, the automatic sign-in of the
// last account and the message of the day.

#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_login : public Engine::Behaviour<scr_scene_login> {
 public:
  std::string bgm;
  Engine::Ref<Engine::InputField> inputEmail;
  Engine::Ref<Engine::InputField> inputPassword;
  Engine::Ref<Engine::GameObject> saveEmail;       // its check mark
  Engine::Ref<Engine::GameObject> login_panel;     // the new-login tab
  Engine::Ref<Engine::GameObject> continue_panel;  // the saved-accounts tab
  Engine::Ref<Engine::GameObject> newloginBackButton;
  Engine::Ref<Engine::GameObject> userDataTemplate;
  // Paths inside the row template.
  std::string userDataName = "Name";
  std::string userDataInfo = "Info";
  std::string userDataEnter = "Enter";
  std::string userDataDelete = "Delete";
  // Controls bound to the actions.
  Engine::Ref<Engine::Button> loginButton;
  Engine::Ref<Engine::Button> newLoginButton;
  Engine::Ref<Engine::GameObject> guestNameForm;
  Engine::Ref<Engine::Button> guestNameButton;
  Engine::Ref<Engine::GameObject> guestClassForm;
  Engine::Ref<Engine::Button> guestClassButton;

  // Kept for the whole run.
  static inline bool motd_showed = false;
  static inline bool auto_login_try = false;

  std::string_view TypeName() const override { return "scr_scene_login"; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void LoginButton();
  void CreateNewGuestInput(Engine::GameObject* form);
  void CreateNewGuestRandom(Engine::GameObject* form);
  void LoginTabTry();
  void activeKeyboard();
  void LoginAsSavedUser(int position);
  void DeleteSavedUser(int position);

  // The texts of a saved account's row.
  static std::string RowName(const UserInfo& user);
  static std::string RowInfo(const UserInfo& user);

 private:
  Engine::Routine Open();
  Engine::Routine Login(UserInfo user);
  Engine::Routine PasswordLogin(std::string email, std::string password);
  Engine::Routine CreateNewGuest(std::string username, std::string classCode);
  void FillSavedAccounts();
  void ShowMotd();
  void SelectTab(bool newLogin);
  // While a sign-in waits for the server, "Voltar" on the overlay gives it up.
  void OfferWayBack();
  void GiveUpSignIn();
  bool busy_ = false;
  Engine::Routine signIn_;  // the account fetch or the password check, run on a long-lived host
};

void RegisterAccountsComponents();

}  // namespace Zelkora
