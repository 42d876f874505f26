// The registration page "Cadastro" of "Perfil": its rules, and the page against a stand-in
// server. (Its tests live with the pages of the scene, whose fixture builds "Perfil".)

#include <gtest/gtest.h>

#include "accounts/reginfo.h"
#include "corvix/templates.h"
#include "support/game_stand_in_test.h"

namespace {

using Zelkora::scr_scene_reginfo;
using Zelkora::UserInfo;
using namespace std::chrono;

// Checks the registration rules as plain functions, then the page that applies them. BirthDate
// turns three numbers into a date or nothing, Underaged accepts that result as it is, and Problems
// builds the message that names what is wrong in the form. The page tests start as a guest, type
// into the inputs, press submit, and then look at the message on screen or at the form the server
// recorded. Requests travel while frames run, so a result must be awaited after each Submit.
TEST(RegInfoRules, BirthDates) {
  EXPECT_EQ(scr_scene_reginfo::BirthDate(2010, 2, 31), std::nullopt);
  // std::chrono counts year 0 as valid, so 0-05-10 passes its ok() check and the zero has to be
  // refused separately.
  EXPECT_EQ(scr_scene_reginfo::BirthDate(0, 5, 10), std::nullopt);
  EXPECT_EQ(scr_scene_reginfo::BirthDate(2010, 0, 10), std::nullopt);
  EXPECT_EQ(scr_scene_reginfo::BirthDate(2010, 5, 10), year(2010) / 5 / 10);
}

TEST(RegInfoRules, FourteenYearsIsTheLimit) {
  // A fixed day keeps the cases independent of when the test runs. Fourteen years back is
  // 2012-06-15: whoever was born later is underaged, and the day itself already counts as
  // fourteen.
  const year_month_day today = year(2026) / 6 / 15;
  const struct {
    year_month_day birth;
    bool underaged;
  } cases[] = {
      {year(2012) / 6 / 16, true},   // 13 years and 364 days
      {year(2012) / 6 / 15, false},  // exactly 14
      {year(2000) / 1 / 1, false},
      {year(2012) / 2 / 29, false},  // a leap-day birthday, no such day in 2026
  };
  for (const auto& c : cases)
    EXPECT_EQ(scr_scene_reginfo::Underaged(c.birth, today), c.underaged)
        << static_cast<int>(c.birth.year()) << "-" << static_cast<unsigned>(c.birth.month());
  // Without a date the player counts as underaged, the stricter answer.
  EXPECT_TRUE(scr_scene_reginfo::Underaged(std::nullopt, today));
  // The years differ by 14, but on 28 February the birthday of the 29th has not come yet.
  EXPECT_TRUE(scr_scene_reginfo::Underaged(year(2012) / 2 / 29, year(2026) / 2 / 28));
}

TEST(RegInfoRules, ProblemsInTheFormsOrder) {
  scr_scene_reginfo::Fields full{"Ana", "", "a@b.c", "segredo", "segredo", "", ""};
  // The three empty fields are optional as long as the player is not underaged.
  EXPECT_EQ(scr_scene_reginfo::Problems(full, true, false), "");
  // The second argument tells whether the birth date is valid, the third whether the player is
  // underaged. Both passwords are empty and therefore equal, so no mismatch is listed.
  EXPECT_EQ(scr_scene_reginfo::Problems({}, false, true),
            "Preencha os campos corretamente: Data de Nascimento, Nome Completo, Email, Senha, "
            "Confirmar Senha, Email do Responsável");
  auto typo = full;
  typo.password2 = "segredO";
  EXPECT_EQ(scr_scene_reginfo::Problems(typo, true, false),
            "Preencha os campos corretamente: Senhas não correspondem");
  // The same fields that passed above now lack the guardian's email, because only the last flag
  // changed.
  EXPECT_EQ(scr_scene_reginfo::Problems(full, true, true),
            "Preencha os campos corretamente: Email do Responsável");
}

class RegInfoPage : public QuizTests::StandInTest {
 protected:
  // These values must follow the base SetUp, which resets the user. The empty phone number ensures
  // that a number found in a sent form was typed by the test.
  void SetUp() override {
    StandInTest::SetUp();
    UserInfo::User.is_guest = true;
    UserInfo::User.name = "Convidado#";
    UserInfo::User.phone_number = "";
    Reply("ranking/visible", R"({"error_code":0,"data":[]})");
  }
  void Open() {
    Menu().Open("Cadastro");
    // The class code field becoming active is the sign that the page has set itself up for input.
    ASSERT_TRUE(RunUntil([] { return Page("Cadastro")->Find("form/code")->activeSelf(); }));
  }
  Engine::InputField* Input(const std::string& group) {
    return At<Engine::InputField>("Cadastro", "form/" + group + "/space/input");
  }
  // Fills what a player of fourteen or more needs, and leaves out the class code, user name and
  // guardian's email, which tests add themselves.
  void Fill() {
    Input("name")->SetText("Vitória Campos");
    Input("email")->SetText("vitoria@familia.demo");
    Input("password")->SetText("segredo123");
    Input("password2")->SetText("segredo123");
    Input("number")->SetText("11987654321");
    // SetValue takes the position in the list and not the value shown, as the year below makes
    // plain: position 20 is 2007.
    At<Engine::Dropdown>("Cadastro", "form/birthdate/space/day")->SetValue(10);
    At<Engine::Dropdown>("Cadastro", "form/birthdate/space/month")->SetValue(5);
    At<Engine::Dropdown>("Cadastro", "form/birthdate/space/year")->SetValue(20);  // 2007
  }
  std::string LastForm(const std::string& route) {
    // The server's threads append to forms_, so reading needs the lock. A route that was never
    // asked gives an empty string.
    std::lock_guard lock(mutex_);
    return forms_[route].empty() ? "" : forms_[route].back();
  }
  void Submit() { At<Engine::Button>("Cadastro", "submit")->Press(); }
};

TEST_F(RegInfoPage, AnUnknownClassCodeIsNotASuccess) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Reply("class/sign", R"({"error_code":1,"message":"Código de turma não existe."})");
  Input("code")->SetText("NAOEXISTE");
  Fill();
  Submit();
  ASSERT_TRUE(RunUntil([] { return Shown("Código de turma não existe."); }));
  // Leaves time for a wrong success message or a further request to turn up before their absence
  // is checked.
  Frames(10);
  EXPECT_FALSE(Shown("Turma registrada com sucesso!"));
  EXPECT_TRUE(Page("Cadastro")->Find("form/code")->activeSelf());
  // The form was complete, so it is the refused class code alone that holds back the personal
  // data.
  EXPECT_EQ(Sent("guest/submit_info"), 0u);
}

TEST_F(RegInfoPage, TheTypedPhoneNumberIsSent) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Fill();
  Submit();
  ASSERT_TRUE(RunUntil(
      [] { return Shown("Verifique o email vitoria@familia.demo para confirmar seus dados"); }));
  const std::string form = LastForm("guest/submit_info");
  EXPECT_NE(form.find("number=11987654321"), std::string::npos) << form;
  // The birth year 2007 chosen in Fill is well past the limit of fourteen.
  EXPECT_NE(form.find("is_underaged=0"), std::string::npos) << form;
}

TEST_F(RegInfoPage, AnEmptyUserNameKeepsThePasswordFields) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // A letter is typed first, so that clearing the field is a real change.
  Input("username")->SetText("x");
  Input("username")->SetText("");
  EXPECT_TRUE(Page("Cadastro")->Find("form/password")->activeSelf());
  EXPECT_TRUE(Page("Cadastro")->Find("form/password2")->activeSelf());
}

TEST_F(RegInfoPage, AVerifiedAccountSeesNoBirthDateNorSubmit) {
  UserInfo::User.verified = true;
  UserInfo::User.is_guest = false;
  UserInfo::User.username = "ana";
  UserInfo::User.email = "ana@escola.demo";
  UserInfo::User.phone_number = "1234";
  // The scene from SetUp was built for a guest, so it is loaded again for the verified user.
  LoadPerfil();
  Menu().Open("Cadastro");
  Frames(3);
  EXPECT_FALSE(Page("Cadastro")->Find("form/birthdate")->activeSelf());
  EXPECT_FALSE(Page("Cadastro")->Find("submit")->activeSelf());
  EXPECT_TRUE(Input("username")->readOnly);
  EXPECT_EQ(Input("email")->text(), "ana@escola.demo");
  EXPECT_EQ(Input("number")->text(), "1234");
}

}  // namespace
