/*
 * Runs the sign-in screen from its opening to the change to "Perfil". Open waits for the
 * initialization, lists the saved accounts and then either signs in the last one or shows the
 * message of the day. A tap on a row, the password form and the two guest forms are separate ways
 * in, but they all end in Login, which fetches the account, stores it and changes the scene.
 * UserInfo::User and the token held by ApiZelkora must be set before that fetch. Each wait on the
 * server is preceded by OfferWayBack, so the player can abandon it through GiveUpSignIn.
 */
#include "accounts/login.h"

#include "accounts/settings_panel.h"

#include "accounts/account_service.h"
#include "accounts/user_data.h"
#include "corvix/audio.h"
#include "corvix/prompts.h"
#include "corvix/requests.h"
#include "corvix/text.h"
#include "engine/core/layout.h"
#include "engine/core/registry.h"
#include "engine/device/device.h"
#include "engine/ui/input.h"
#include "engine/ui/ui_layout.h"
#include "net/api.h"
#include "net/web_server.h"
#include "shell/connection_state.h"
#include "shell/general.h"

namespace Zelkora {
namespace {

// A null form, an unknown path and a child without an input field all give nullptr, which TextOf
// turns into an empty string.
Engine::InputField* FieldIn(Engine::GameObject* form, std::string_view path) {
  Engine::GameObject* child = form ? form->Find(path) : nullptr;
  return child ? child->GetComponent<Engine::InputField>() : nullptr;
}

std::string TextOf(Engine::GameObject* form, std::string_view path) {
  Engine::InputField* field = FieldIn(form, path);
  return field ? field->text() : std::string();
}

void Bind(Engine::Button* button, std::function<void()> action) {
  if (button) button->onClick += std::move(action);
}

void SetLabel(Engine::GameObject* row, const std::string& path, const std::string& text) {
  Engine::GameObject* child = row->Find(path);
  Engine::Text* label = child ? child->GetComponent<Engine::Text>() : nullptr;
  // When the child itself has no Text, its descendants are searched. The loop does not stop at the
  // first hit, so the last Text found takes the label.
  if (!label && child) {
    for (auto* t : child->GetComponentsInChildren<Engine::Text>()) label = t;
  }
  // A long e-mail is cut with "…" rather than run over the row's buttons.
  if (label) Engine::SetTextShortened(*label, text);
}

Engine::Button* ButtonAt(Engine::GameObject* row, const std::string& path) {
  Engine::GameObject* child = row->Find(path);
  return child ? child->GetComponent<Engine::Button>() : nullptr;
}

}  // namespace

std::string scr_scene_login::RowName(const UserInfo& user) {
  return user.username.empty() ? user.email : user.username;
}

// A nickname "Lua" with magic_power 120 and level 7 gives "Lua Poder 120 Lv 7"; a record without a
// nickname shows only the dashes.
std::string scr_scene_login::RowInfo(const UserInfo& user) {
  if (user.nickname.empty()) return "---";
  return user.nickname + " Poder " + std::to_string(user.magic_power) + " Lv " +
         std::to_string(user.level);
}

void scr_scene_login::Awake() {
  Bind(loginButton.get(), [this] { LoginButton(); });
  Bind(newLoginButton.get(), [this] { SelectTab(true); });
  if (newloginBackButton)
    Bind(newloginBackButton->GetComponent<Engine::Button>(), [this] { SelectTab(false); });
  // The form is read from its member at the click, not when the handler is bound.
  Bind(guestNameButton.get(), [this] { CreateNewGuestInput(guestNameForm.get()); });
  Bind(guestClassButton.get(), [this] { CreateNewGuestRandom(guestClassForm.get()); });
  // The template only serves as the pattern for the rows, so it is hidden here and each copy is
  // switched on in FillSavedAccounts.
  if (userDataTemplate) userDataTemplate->SetActive(false);
}

void scr_scene_login::Start() {
  (void)StartRoutine(Open());
}

Engine::Routine scr_scene_login::Open() {
  General::LoadMessage("Baixando configurações do servidor");
  co_await General::WaitInitialization();
  General::ReloadSkins();
  Engine::Device::SetOrientation("Portrait");
  if (!bgm.empty()) Corvix::Audio::PlayBGM(bgm, 1);
  if (saveEmail) saveEmail->SetActive(true);
  FillSavedAccounts();
  // The flag is static and both branches set it, so the automatic sign-in has one chance per run:
  // a later visit to this scene goes to the message of the day. An index of -1, or one past the
  // end of the list, also skips the sign-in.
  if (!auto_login_try && UserData::lastUserIndex >= 0 &&
      UserData::lastUserIndex < UserData::Count()) {
    auto_login_try = true;
    LoginAsSavedUser(UserData::lastUserIndex);
  } else {
    auto_login_try = true;
    ShowMotd();
  }
  LoginTabTry();
  // Once its tab is shown (a hidden field takes no focus), so typing starts in the e-mail.
  if (inputEmail) inputEmail->Focus();
}

void scr_scene_login::FillSavedAccounts() {
  if (!userDataTemplate) return;
  Engine::GameObject* list = userDataTemplate->parent();
  for (int i = 0; i < UserData::Count(); ++i) {
    const UserInfo& user = UserData::users[static_cast<size_t>(i)];
    Engine::GameObject* row = Engine::Instantiate(*userDataTemplate, list);
    row->SetName("row " + std::to_string(i));
    row->SetActive(true);
    // Rows stack downwards from the template's place, one row height apart.
    if (Engine::RectTransform* rect = row->rectTransform()) {
      // The factor 1.1 leaves a gap of a tenth of a row. With template anchors from 0.80 to 0.90
      // the step for i = 2 is 0.10 * 1.1 * 2 = 0.22, which puts that row at 0.58 to 0.68.
      const float step = (rect->anchorMax.y - rect->anchorMin.y) * 1.1f * static_cast<float>(i);
      rect->anchorMin.y -= step;
      rect->anchorMax.y -= step;
    }
    SetLabel(row, userDataName, RowName(user));
    SetLabel(row, userDataInfo, RowInfo(user));
    // The handlers keep the row's position in UserData::users, not the record. Positions change
    // when an account is removed, which is why DeleteSavedUser reloads the scene and has the rows
    // built again.
    Bind(ButtonAt(row, userDataEnter), [this, i] { LoginAsSavedUser(i); });
    Bind(ButtonAt(row, userDataDelete), [this, i] { DeleteSavedUser(i); });
  }
}

void scr_scene_login::ShowMotd() {
  // This comes before the check below, so the load message put up by Open is cleared even when
  // there is nothing to show.
  General::DoneWaiting();
  // A text of one character or none counts as no message.
  if (motd_showed || Engine::Utf8Length(WebServer::motd) <= 1) return;
  motd_showed = true;
  (void)Corvix::UserInput::Popup(WebServer::motd);
}

void scr_scene_login::SelectTab(bool newLogin) {
  if (login_panel) login_panel->SetActive(newLogin);
  if (continue_panel) continue_panel->SetActive(!newLogin);
  if (newloginBackButton) newloginBackButton->SetActive(!newLogin);
}

// With no saved account the screen opens on the form for a new sign-in, otherwise on the list.
void scr_scene_login::LoginTabTry() {
  SelectTab(UserData::Count() == 0);
}

void scr_scene_login::activeKeyboard() {
  Engine::Device::OpenKeyboard("");
}

void scr_scene_login::Update() {
  if (!General::Idle()) return;
  // Return reaches here only when no focused control acted on it (the fields press "enter"
  // themselves). Tab and Shift+Tab are the engine's focus order: moving the focus here as
  // well moved it twice, from the e-mail past the password.
  if (Engine::Input::GetKeyDown("Return")) LoginButton();
}

void scr_scene_login::LoginAsSavedUser(int position) {
  // The position may come from a row, the stored index or UserData::Add, and it is used to index
  // the vector below.
  if (position < 0 || position >= UserData::Count()) return;
  UserData::lastUserIndex = position;
  (void)StartRoutine(Login(UserData::users[static_cast<size_t>(position)]));
}

// The record is taken by value because the routine is suspended during the fetch, and the fetch
// itself replaces entries in UserData.
Engine::Routine scr_scene_login::Login(UserInfo user) {
  // Both the record and the token are set before the fetch starts: the fetch copies apiToken from
  // UserInfo::User into the record it receives, so a missing token here would be lost from the
  // stored account too.
  UserInfo::User = user;
  ApiZelkora::Auth(user.apiToken);
  General::WaitMessage("Fazendo login");
  OfferWayBack();
  // The handle is kept in signIn_ because the fetch runs on another host, where StopAllRoutines of
  // this component does not reach it.
  Engine::Routine fetch = signIn_ = WebServer::FetchAccountInfo();
  co_await fetch;
  // The fetch hands back no result of its own. On a refusal it calls Logout, so the missing token
  // is the sign of it.
  if (!ApiZelkora::IsLogged()) {
    // The server refused the saved session: its message is shown, the list stays.
    UserInfo::User = UserInfo{};
    General::DoneWaiting();
    co_return;
  }
  UserData::Add(UserInfo::User);
  UserData::Save();
  General::LoadSceneThenDoneWaiting("Perfil", true);
}

void scr_scene_login::LoginButton() {
  // busy_ keeps a second press from starting another password check while one is waiting. An empty
  // password is let through to the server.
  if (!inputEmail || inputEmail->text().empty() || busy_) return;
  std::string password = inputPassword ? inputPassword->text() : std::string();
  (void)StartRoutine(PasswordLogin(inputEmail->text(), std::move(password)));
}

Engine::Routine scr_scene_login::PasswordLogin(std::string email, std::string password) {
  busy_ = true;
  General::WaitMessage("Autenticando");
  OfferWayBack();
  Engine::Routine auth = signIn_ = ApiZelkora::Auth(std::move(email), std::move(password));
  co_await auth;
  if (ApiZelkora::IsLogged()) {
    // Only the token is known at this point; Login fetches the rest of the record.
    UserInfo fresh;
    fresh.apiToken = ApiZelkora::Token();
    (void)StartRoutine(Login(std::move(fresh)));
  } else {
    General::DoneWaiting();
  }
  busy_ = false;
}

void scr_scene_login::CreateNewGuestInput(Engine::GameObject* form) {
  (void)StartRoutine(CreateNewGuest(TextOf(form, "input username"), ""));
}

void scr_scene_login::CreateNewGuestRandom(Engine::GameObject* form) {
  (void)StartRoutine(CreateNewGuest("", TextOf(form, "input class code")));
}

// Serves both guest forms: the name form passes no class code, which skips the two class steps,
// and the class form passes no name. The code is verified before the account is created, so a
// wrong code creates no guest.
Engine::Routine scr_scene_login::CreateNewGuest(std::string username, std::string classCode) {
  General::WaitMessage("Criando Conta de Convidado");
  OfferWayBack();
  if (!classCode.empty()) {
    auto verify = ApiZelkora::VerifyClassCode(classCode);
    Engine::Routine sending = verify->Send(true, 0);
    co_await sending;
    if (!verify->Suceed() || !verify->result) {
      General::DoneWaiting();
      co_return;
    }
    const char* refusal = !verify->result->exists ? "Código de turma não existe."
                          : verify->result->require_verification
                              ? "Esta turma não permite o cadastro de contas guest."
                              : nullptr;
    if (refusal) {
      (void)Corvix::UserInput::Popup(refusal);
      General::DoneWaiting();
      co_return;
    }
  }
  auto create = ApiZelkora::CreateGuest(username);
  Engine::Routine creating = create->Send(true, 0);
  co_await creating;
  if (!create->NoError()) {
    General::DoneWaiting();
    co_return;
  }
  if (create->result->username.empty()) {
    (void)Corvix::UserInput::Popup("Houve um erro ao criar nova conta.");
    General::DoneWaiting();
    co_return;
  }
  UserInfo record;
  record.email = create->result->username;
  // A guest is known by its user name: the server's record has no e-mail for it.
  record.username = create->result->username;
  record.is_guest = true;
  record.apiToken = create->result->token;
  // The new token is set before ClassSign, whose only argument is the class code.
  ApiZelkora::Auth(record.apiToken);
  if (!classCode.empty()) {
    auto sign = ApiZelkora::ClassSign(classCode);
    Engine::Routine signing = sign->Send(true, 0);
    co_await signing;
    if (!sign->NoError()) {
      (void)Corvix::UserInput::Popup("Não foi possível entrar na turma.");
      ApiZelkora::Logout();
      General::DoneWaiting();
      co_return;
    }
    (void)Corvix::UserInput::Popup("Turma registrada.");
  }
  // Add returns the position that LoginAsSavedUser needs. Save does not wait for the sign-in to
  // end, so the guest's token is written even if the fetch is refused later.
  LoginAsSavedUser(UserData::Add(record));
  UserData::Save();
}

void scr_scene_login::OfferWayBack() {
  // The callback is stored outside this component, so it holds a Ref and tests it instead of
  // keeping a bare this.
  scr_connection_state::wayBack = [self = Engine::Ref<scr_scene_login>(this)] {
    if (self) self->GiveUpSignIn();
  };
}

void scr_scene_login::OnDestroy() {
  // The next scene's waits have no sign-in to give up.
  scr_connection_state::wayBack = nullptr;
}

// Back to the screen as it was before the sign-in: its steps stop, the requests that wait for
// the server end, and no token or half-fetched account is left behind.
void scr_scene_login::GiveUpSignIn() {
  // The component's own routines stop first, so that no waiting Login or PasswordLogin resumes
  // when signIn_ is stopped and carries on with a cleared account.
  StopAllRoutines();
  signIn_.Stop();
  Corvix::WebRequest::GiveUpRetries();
  ApiZelkora::Logout();
  UserInfo::User = UserInfo{};
  // A stopped PasswordLogin never reaches its own reset, and with busy_ left true LoginButton
  // would ignore every later press.
  busy_ = false;
  General::DoneWaiting();
}

void scr_scene_login::DeleteSavedUser(int position) {
  if (!UserData::Delete(position)) return;
  // After a removal the old index could name a different account; -1 stands for none.
  UserData::lastUserIndex = -1;
  UserData::Save();
  General::LoadScene("Login", true);
}

void RegisterAccountsComponents() {
  Engine::Registry::Type<scr_scene_login>("scr_scene_login")
      .Field("bgm", &scr_scene_login::bgm)
      .Field("inputEmail", &scr_scene_login::inputEmail)
      .Field("inputPassword", &scr_scene_login::inputPassword)
      .Field("saveEmail", &scr_scene_login::saveEmail)
      .Field("login_panel", &scr_scene_login::login_panel)
      .Field("continue_panel", &scr_scene_login::continue_panel)
      .Field("newloginBackButton", &scr_scene_login::newloginBackButton)
      .Field("userDataTemplate", &scr_scene_login::userDataTemplate)
      .Field("userDataName", &scr_scene_login::userDataName)
      .Field("userDataInfo", &scr_scene_login::userDataInfo)
      .Field("userDataEnter", &scr_scene_login::userDataEnter)
      .Field("userDataDelete", &scr_scene_login::userDataDelete)
      .Field("loginButton", &scr_scene_login::loginButton)
      .Field("newLoginButton", &scr_scene_login::newLoginButton)
      .Field("guestNameForm", &scr_scene_login::guestNameForm)
      .Field("guestNameButton", &scr_scene_login::guestNameButton)
      .Field("guestClassForm", &scr_scene_login::guestClassForm)
      .Field("guestClassButton", &scr_scene_login::guestClassButton);
  RegisterSettingsPanel();
}

}  // namespace Zelkora
