/*
 * Takes a guest through completing the registration. Awake binds the controls and fills the form
 * from UserInfo::User, while each OnEnable asks the server whether the player already has a class
 * and shows the code field if not. Submit starts one routine that joins the class first, then
 * reads and checks the form, sends it and takes over the token of the reply. The date, age and
 * completeness checks are static functions that work on plain values and never touch the form.
 */
#include "accounts/reginfo.h"

#include <algorithm>
#include <tuple>

#include "accounts/user_data.h"
#include "corvix/dates.h"
#include "corvix/menu_controller.h"
#include "corvix/prompts.h"
#include "corvix/templates.h"
#include "corvix/text.h"
#include "engine/core/registry.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"
#include "net/api.h"
#include "net/records.h"

namespace Zelkora {
namespace {

using Corvix::Extensions::Find;

// Fill compares the whole name with this text, so a name with anything after the "#" is shown as
// it stands.
constexpr const char* kGuestName = "Convidado#";

}  // namespace

std::optional<std::chrono::year_month_day> scr_scene_reginfo::BirthDate(int year, int month,
                                                                        int day) {
  // One test catches a picker left at 0, since 2010 * 0 * 5 is 0. The product is widened to long
  // long so that large values do not overflow an int.
  if (static_cast<long long>(year) * month * day <= 0) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Rejects days the calendar lacks: 2010, 2, 30 passes the product test but is no valid date.
  if (!date.ok()) return std::nullopt;
  return date;
}

bool scr_scene_reginfo::Underaged(const std::optional<std::chrono::year_month_day>& birth,
                                  std::chrono::year_month_day today) {
  if (!birth) return true;
  // Compared as (year, month, day), so that a birthday on 29 February needs no such day later.
  const auto key = [](int y, const std::chrono::year_month_day& d) {
    return std::make_tuple(y, static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  };
  // Born on 2010-05-20, the key is (2024, 5, 20). On 2024-05-19 it is greater than today's key, so
  // the player is underaged; on the 20th the keys are equal and the player is not. Someone born on
  // 2012-02-29 stops being underaged on 2026-03-01.
  return key(static_cast<int>(birth->year()) + kAdultAge, *birth) >
         key(static_cast<int>(today.year()), today);
}

std::string scr_scene_reginfo::Problems(const Fields& f, bool hasBirthDate, bool underaged) {
  std::string found;
  // The checks are independent, so one gap can add several entries. Without a birth date the
  // caller's underaged is true as well, and an empty guardian field is then reported too. Two
  // empty passwords are equal and do not count as a mismatch.
  const std::pair<bool, const char*> checks[] = {
      {!hasBirthDate, "Data de Nascimento"},
      {f.name.empty(), "Nome Completo"},
      {f.email.empty(), "Email"},
      {f.password.empty(), "Senha"},
      {f.password2.empty(), "Confirmar Senha"},
      {f.password != f.password2, "Senhas não correspondem"},
      {underaged && f.guardian.empty(), "Email do Responsável"},
  };
  for (const auto& [wrong, name] : checks)
    if (wrong) found += std::string(", ") + name;
  if (found.empty()) return {};
  // Each entry begins with a comma and a space; substr(1) drops only the first comma. ", Email,
  // Senha" becomes "Preencha os campos corretamente: Email, Senha".
  return "Preencha os campos corretamente:" + found.substr(1);
}

Engine::GameObject* scr_scene_reginfo::Part(const char* path) const {
  return form ? form->Find(path) : nullptr;
}

void scr_scene_reginfo::Awake() {
  if (auto* submit = Find<Engine::Button>(gameObject(), "submit"))
    submit->onClick += [this] { Submit(); };
  if (auto* back = Find<Engine::Button>(gameObject(), "back"))
    back->onClick += [] {
      if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
    };
  if (auto* username = Find<Engine::InputField>(form.get(), "username/space/input"))
    username->onValueChanged += [this](const std::string& text) { TogglePasswordFields(text); };
  Fill();
}

void scr_scene_reginfo::Fill() {
  const UserInfo& user = UserInfo::User;
  // The texts are set without notifying, because Awake has already bound the user name field and a
  // notification would call TogglePasswordFields. A guest's e-mail stays blank: the sign-in screen
  // puts the user name in that field for a new guest.
  auto set = [this](const char* path, const std::string& text) {
    if (auto* input = Find<Engine::InputField>(form.get(), path)) input->SetTextWithoutNotify(text);
  };
  set("name/space/input", user.name == kGuestName ? "" : user.name);
  set("username/space/input", "");
  set("email/space/input", user.is_guest ? "" : user.email);
  set("guardian/space/input", user.guardian_email);
  set("number/space/input", user.phone_number);
  // The rest applies to a verified account only: without the submit button its page can be looked
  // at but not sent.
  if (!user.verified) return;
  if (auto* birth = Part("birthdate")) birth->SetActive(false);
  if (!user.username.empty())
    if (auto* input = Find<Engine::InputField>(form.get(), "username/space/input"))
      input->readOnly = true;
  if (auto* submit = gameObject()->Find("submit")) submit->SetActive(false);
}

void scr_scene_reginfo::TogglePasswordFields(const std::string&) {
  for (const char* group : {"password", "password2"})
    if (auto* part = Part(group)) part->SetActive(true);
}

void scr_scene_reginfo::OnEnable() {
  checking = StartRoutine(CheckClasses());
}

Engine::Routine scr_scene_reginfo::CheckClasses() {
  auto request = ApiZelkora::RankingVisible();
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  // A failed request or an error reply leaves the code field as it is. A successful one can only
  // show the field, never hide it.
  if (!request->Suceed() || !request->result || request->result->error_code != 0) co_return;
  const auto& rankings = request->result->data;
  const bool inClass = std::any_of(rankings.begin(), rankings.end(),
                                   [](const Ranking& r) { return r.type == "class"; });
  if (!inClass)
    if (auto* code = Part("code")) code->SetActive(true);
}

// A control that is missing from the form leaves an empty text or a 0, which Problems or BirthDate
// then treats as not filled in.
scr_scene_reginfo::Fields scr_scene_reginfo::Read() const {
  Fields f;
  auto text = [this](const char* path) {
    auto* input = Find<Engine::InputField>(form.get(), path);
    return input ? input->text() : std::string();
  };
  f.name = text("name/space/input");
  f.username = text("username/space/input");
  f.email = text("email/space/input");
  f.password = text("password/space/input");
  f.password2 = text("password2/space/input");
  f.guardian = text("guardian/space/input");
  f.number = text("number/space/input");
  // The year is parsed from the visible caption, while month and day use the picker's value as the
  // number itself: value 3 is March and 0 means nothing chosen. A caption that is no number gives
  // 0, and so no birth date.
  if (auto* year = Find<Engine::Dropdown>(form.get(), "birthdate/space/year"))
    f.year =
        year->captionText ? Corvix::Extensions::ParseInt(year->captionText->text).value_or(0) : 0;
  if (auto* month = Find<Engine::Dropdown>(form.get(), "birthdate/space/month"))
    f.month = month->value();
  if (auto* day = Find<Engine::Dropdown>(form.get(), "birthdate/space/day")) f.day = day->value();
  return f;
}

void scr_scene_reginfo::Submit() {
  // The routine also waits for its popups, so another press is ignored until the last popup has
  // been closed.
  if (submitting && !submitting.IsDone()) return;
  submitting = StartRoutine(Submitting());
}

Engine::Routine scr_scene_reginfo::Submitting() {
  Engine::GameObject* code = Part("code");
  auto* codeInput = Find<Engine::InputField>(form.get(), "code/space/input");
  // Joining the class does not depend on the other fields: it happens before they are checked, so
  // it stands even if the form turns out incomplete. A failure here ends the whole submit.
  if (code && code->activeSelf() && codeInput && !codeInput->text().empty()) {
    auto request = ApiZelkora::ClassSign(codeInput->text());
    Engine::Routine sending = request->Send(true, 0);
    co_await sending;
    if (!request->Suceed()) {
      auto shown = Corvix::UserInput::Popup("Turma não encontrada.");
      co_await shown;
      co_return;
    }
    // An unknown code is refused inside a delivered reply: its message shows, nothing changes.
    if (!request->NoError()) co_return;
    // Hiding the group makes the next submit skip this step, so correcting another field does not
    // sign up for the class again.
    code->SetActive(false);
    auto shown = Corvix::UserInput::Popup("Turma registrada com sucesso!");
    co_await shown;
  }
  // Read only after the class step, so it includes what was typed during that wait. The same copy
  // supplies the request and the address named in the final popup.
  const Fields f = Read();
  const auto birth = BirthDate(f.year, f.month, f.day);
  const auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(Corvix::LocalNow()));
  const bool underaged = Underaged(birth, today);
  if (const std::string problems = Problems(f, birth.has_value(), underaged); !problems.empty()) {
    auto shown = Corvix::UserInput::Popup(problems);
    co_await shown;
    co_return;
  }
  auto request = ApiZelkora::GuestSubmitInfo(underaged, f.username, f.password, f.name, f.email,
                                             f.guardian, f.number);
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (!request->Suceed() || !request->NoError()) co_return;
  // Done before the popup is awaited, so the new token is already in use and stored while the
  // message is still open.
  AdoptToken(request->result ? request->result->token : "");
  auto shown =
      Corvix::UserInput::Popup(underaged ? "Foi enviado um email para seu responsável (" +
                                               f.guardian + "). Aguarde a sua aprovação."
                                         : "Verifique o email " + f.email +
                                               " para confirmar seus dados e concluir o cadastro.");
  co_await shown;
  if (auto* menu = Corvix::MenuController::instance.get()) menu->Back();
}

// Setting a password ends the guest's earlier sessions on the server, the current one too: go on
// with the token of the reply, on the device as well.
void scr_scene_reginfo::AdoptToken(const std::string& token) {
  // A reply without a token keeps the present one.
  if (token.empty()) return;
  // The record is updated first because SaveCurrentUser takes no argument and the new token has to
  // be in place when it runs.
  UserInfo::User.apiToken = token;
  ApiZelkora::Auth(token);
  UserData::SaveCurrentUser();
}

void RegisterRegInfoComponents() {
  Engine::Registry::Type<scr_scene_reginfo>("scr_scene_reginfo")
      .Field("form", &scr_scene_reginfo::form);
}

}  // namespace Zelkora
