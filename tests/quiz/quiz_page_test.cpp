// The quiz and result pages against a stand-in server whose replies each test sets: slow
// pictures, refused answers, empty quizzes and negative totals.

#include <gtest/gtest.h>

#include "accounts/user_info.h"
#include "corvix/text.h"
#include "engine/core/sprites.h"
#include "engine/device/device.h"
#include "support/game_stand_in_test.h"

namespace {

using Zelkora::Question;
using Zelkora::scr_scene_quiz;
using Zelkora::scr_scene_result;
using Zelkora::UserInfo;

// Adds nothing to the base fixture and only gives the tests their group name. Question list and
// player record are static, so a test sets what it relies on before it opens a page.
class QuizPage : public QuizTests::StandInTest {};

// A page switched off and on while its pictures are still under way must not run two openings side
// by side, each moving the question index and counting pictures.
TEST_F(QuizPage, ReopeningWhilePicturesDownloadStartsOnceOnTheFirstQuestion) {
  scr_scene_quiz::questions = {Make(1, "um.png"), Make(2, "@dois.png"), Make(3)};
  // Long enough that the downloads are still running when the page is switched off and on two
  // frames later.
  pictureDelayMs_ = 300;
  Menu().Open("Quiz");
  Frames(2);
  Engine::GameObject* page = Page("Quiz");
  page->SetActive(false);
  page->SetActive(true);
  scr_scene_quiz* quiz = scr_scene_quiz::instance.get();
  // Taken after the second activation, so this waits for the opening that belongs to the reopened
  // page.
  ASSERT_TRUE(RunUntil([&] { return quiz->opening.IsDone(); }));
  Frames(60);  // the first opening's downloads arrive meanwhile
  // One count per question, including the third, which has no picture. Pictures of the first
  // opening added to those of the second would take it past 3.
  EXPECT_EQ(quiz->loadedImages, 3);
  // Had both openings moved on to a question, the index would be past 0 and the ribbon would not
  // read 1/3.
  EXPECT_EQ(scr_scene_quiz::questionIndex, 0);
  EXPECT_EQ(TextAt("Quiz", "top/ribbon"), "Desafio 1/3");
  for (int k : {0, 1}) {
    ASSERT_TRUE(scr_scene_quiz::questions[k].image) << k;
    EXPECT_EQ(scr_scene_quiz::questions[k].image->width, 1);
  }
  EXPECT_TRUE(Page("Quiz")->Find("picture")->activeSelf());
  // The first question's picture is the sprite its frame draws.
  auto* frame = Page("Quiz")->Find("picture/Image")->GetComponent<Engine::Image>();
  ASSERT_NE(frame, nullptr);
  // The sprite goes by the 1 the question was made with, not by its index, which is 0.
  EXPECT_EQ(frame->sprite, scr_scene_quiz::PictureSprite(1));
  auto pixels = Engine::RuntimeSprites::Find(frame->sprite);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 1);
}

TEST_F(QuizPage, AMissingPictureStillCounts) {
  scr_scene_quiz::questions = {Make(1, "um.png")};
  // The request itself succeeds; it is the body that cannot be turned into an image.
  Reply("question/image", "not a picture");
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  EXPECT_FALSE(scr_scene_quiz::questions[0].image);
  // A failed picture is counted like a loaded one, so a count that reaches the number of questions
  // does not mean that every image is there.
  EXPECT_EQ(scr_scene_quiz::instance->loadedImages, 1);
  // The frame's sprite is left empty, and the "missing" object is what shows in its place.
  EXPECT_EQ(Page("Quiz")->Find("picture/Image")->GetComponent<Engine::Image>()->sprite, "");
  EXPECT_TRUE(Page("Quiz")->Find("picture/missing")->activeSelf());
}

// The picture's connection drops every time: after its few attempts the question is shown
// without it, and the frame tells the player so instead of staying on "Baixando imagens".
TEST_F(QuizPage, APictureLostOnTheNetworkIsLeftOutAndTheFrameSaysSo) {
  scr_scene_quiz::questions = {Make(1, "um.png"), Make(2)};
  cutPictures_ = true;
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  // All three requests are for um.png, as the second question has no picture: a dropped connection
  // is tried three times in all.
  EXPECT_EQ(Sent("question/image"), 3u);
  EXPECT_FALSE(scr_scene_quiz::questions[0].image);
  Engine::GameObject* missing = Page("Quiz")->Find("picture/missing");
  ASSERT_NE(missing, nullptr);
  // Checks the parents too: the notice could be active itself and still be hidden by an inactive
  // frame.
  EXPECT_TRUE(missing->activeInHierarchy());
  EXPECT_EQ(TextAt("Quiz", "picture/missing"), "Não foi possível baixar a imagem desta questão.");
  EXPECT_EQ(TextAt("Quiz", "question/Viewport/Content/Text"), "Pergunta 1");
}

TEST_F(QuizPage, AnswersSendTheBitsAndMarkTheChosenOptions) {
  scr_scene_quiz::questions = {Make(1), Make(2)};
  // Two options are chosen below, which needs a question that takes more than one.
  scr_scene_quiz::questions[0].multichoice = true;
  // Accepted by the server but worth 0 points, which the page treats as a wrong answer.
  Reply("quiz/answer", R"({"error_code":0,"score":0})");
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  scr_scene_quiz* quiz = scr_scene_quiz::instance.get();
  quiz->SubmitButton();  // nothing chosen: nothing sent
  Frames(5);
  EXPECT_EQ(Sent("quiz/answer"), 0u);

  // Each option has its own bit: opt0 is 1 and opt2 is 4, so the form must carry answer=5.
  quiz->SelectItems(1 | 4);  // the options of opt0 and opt2
  quiz->SubmitButton();
  ASSERT_TRUE(RunUntil([&] { return Page("Quiz")->Find("Error")->activeSelf(); }));
  {
    std::lock_guard lock(mutex_);
    EXPECT_NE(forms_["quiz/answer"][0].find("answer=5"), std::string::npos)
        << forms_["quiz/answer"][0];
  }
  int wrongMarks = 0, rightMarks = 0;
  // Rows are counted, not looked up by position: with a score of 0 both chosen rows get the wrong
  // mark and no row gets the right one.
  for (auto& row : quiz->options) {
    wrongMarks += row->wrong->activeSelf() ? 1 : 0;
    rightMarks += row->right->activeSelf() ? 1 : 0;
  }
  EXPECT_EQ(wrongMarks, 2);
  EXPECT_EQ(rightMarks, 0);
  EXPECT_EQ(UserInfo::User.combo, 0);
  EXPECT_EQ(TextAt("Quiz", "top/combo"), "x0");
  // The marks stay up for a while before the page moves on, hence a wait and not a direct check.
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 1; }));
  EXPECT_TRUE(scr_scene_quiz::questions[0].answered);
}

// Code 3 moves the page on as an answer would, but the question keeps its unanswered state.
TEST_F(QuizPage, ErrorCodeThreeSkipsTheQuestionUnanswered) {
  scr_scene_quiz::questions = {Make(1), Make(2)};
  Reply("quiz/answer", R"({"error_code":3,"message":"Questão indisponível"})");
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  scr_scene_quiz::instance->SelectItems(2);
  scr_scene_quiz::instance->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 1; }));
  EXPECT_FALSE(scr_scene_quiz::questions[0].answered);
  EXPECT_EQ(TextAt("Quiz", "top/ribbon"), "Desafio 2/2");
}

TEST_F(QuizPage, ResearchOpensAnEscapedSearch) {
  std::vector<std::string> opened;
  // The handler is static and holds a reference to the local vector.
  Engine::Device::openUrlHandler = [&](const std::string& url) { opened.push_back(url); };
  scr_scene_quiz::questions = {Make(1)};
  scr_scene_quiz::questions[0].text = "O que é H2O?";
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz::questionIndex == 0; }));
  EXPECT_EQ(TextAt("Quiz", "Hint/Grey/Text"), "Consultar");
  scr_scene_quiz::instance->ResearchButton();
  // Reset before the vector goes out of scope, and ahead of the ASSERT below, which would leave
  // the test at once on failure.
  Engine::Device::openUrlHandler = {};
  ASSERT_EQ(opened.size(), 1u);
  // Spaces become %20, the two UTF-8 bytes of é become %C3%A9 and the question mark %3F, so
  // nothing in the text can end or split the address.
  EXPECT_EQ(opened[0], scr_scene_quiz::searchAddress + "O%20que%20%C3%A9%20H2O%3F");
  EXPECT_TRUE(scr_scene_quiz::instance->player_searched);
}

// With no question to show, the page goes straight on to submitting.
TEST_F(QuizPage, AnEmptyQuizEndsOnTheResultPageWithoutDividingByZero) {
  scr_scene_quiz::questions.clear();
  Reply("quiz/submit", R"({"error_code":0,"total_score":0,"combo_break":false,"is_king":false})");
  Menu().Open("Quiz");
  scr_scene_result* result = FinishedResult();
  // Zero right out of zero questions would give NaN if divided, and NaN equals nothing, so this
  // check would catch it.
  EXPECT_FLOAT_EQ(result->progressTotal, 0);
  EXPECT_FLOAT_EQ(result->progressImage->fillAmount, 0);
  EXPECT_EQ(TextAt("Resultado", "panel/body/score/value/text"), "0");
  // Five blank rows.
  Engine::GameObject* rows = Page("Resultado")->Find("panel/body/questions");
  ASSERT_EQ(rows->childCount(), 5u);
  EXPECT_FALSE(rows->child(0)->Find("text")->GetComponent<Engine::Text>()->enabled());
  // A submit the server accepts closes the quiz; the failed submit further down leaves this flag
  // on.
  EXPECT_FALSE(UserInfo::User.in_quiz);
}

TEST_F(QuizPage, ANegativeTotalCountsDownAndStops) {
  // All three are already answered, with scores 0, 0 and 5, so the page submits without showing
  // any of them.
  scr_scene_quiz::questions = {Make(1, "", true, 0), Make(2, "", true, 0), Make(3, "", true, 5)};
  Reply("quiz/submit", R"({"error_code":0,"total_score":-10,"combo_break":true,"is_king":false})");
  Menu().Open("Quiz");
  scr_scene_result* result = FinishedResult();
  EXPECT_EQ(TextAt("Resultado", "panel/body/score/value/text"), "-10");
  // The player starts with 100, and the negative total is added as it is: 100 - 10 = 90.
  EXPECT_EQ(UserInfo::User.magic_power, 90);
  EXPECT_EQ(UserInfo::User.combo, 0);
  // A third right: the bar went to a third, turned red and drained.
  EXPECT_FLOAT_EQ(result->progressImage->fillAmount, 0);
  EXPECT_FLOAT_EQ(result->progressImage->color.r, 1);
  EXPECT_FLOAT_EQ(result->progressImage->color.g, 0);
  Engine::GameObject* rows = Page("Resultado")->Find("panel/body/questions");
  // Three questions still give five rows; the list is padded.
  ASSERT_EQ(rows->childCount(), 5u);
  // A row counts as correct by its score: 0 for the first, 5 for the third.
  EXPECT_FALSE(rows->child(0)->Find("correctbg")->activeSelf());
  EXPECT_TRUE(rows->child(2)->Find("correctbg")->activeSelf());
}

TEST_F(QuizPage, TheDetailsOverlayRecomputesTheDerivedValues) {
  scr_scene_quiz::questions = {Make(1, "", true, 10)};
  Reply("quiz/submit", R"({"error_code":0,"total_score":10,"combo_break":false,"is_king":true})");
  // This reply arrives after the submit's and replaces the player's values, including the magic
  // power the quiz has just changed.
  Reply(
      "user/details",
      R"({"error_code":0,"magic_power":500,"experience":120,"combo":3,"mission_daily":"2026-01-02 10:00:00"})");
  Menu().Open("Quiz");
  FinishedResult();
  const UserInfo& user = UserInfo::User;
  EXPECT_EQ(user.magic_power, 500);
  // Neither max_health nor level is in the reply. Both must be worked out again from the new magic
  // power of 500 and experience of 120.
  EXPECT_EQ(user.max_health, 2000);
  EXPECT_EQ(user.level, 3);
  EXPECT_EQ(user.combo, 3);
  // Comes from the submit's reply; the details say nothing of it and must leave it alone.
  EXPECT_TRUE(user.is_king);
  // Only the day is kept: 10:00:00 in the reply becomes midnight.
  EXPECT_EQ(Corvix::Extensions::DateTimeText(user.dailyMissionDate), "2026-01-02 00:00:00");
}

TEST_F(QuizPage, AFailedSubmitGoesBackHomeAndKeepsTheQuizOpen) {
  scr_scene_quiz::questions = {Make(1, "", true, 10)};
  Reply("quiz/submit", R"({"error_code":1,"message":"Erro"})");
  Menu().Open("Quiz");
  ASSERT_TRUE(RunUntil([] { return PageShown("Perfil"); }));
  // The quiz stays open and the 10 points are not added, so the total cannot be counted before the
  // server has taken it.
  EXPECT_TRUE(UserInfo::User.in_quiz);
  EXPECT_EQ(UserInfo::User.magic_power, 100);
}

TEST_F(QuizPage, TheDailyRewardSendsItsExperienceWithTheDate) {
  UserInfo::User.experience = 30;
  // A day long past makes the reward due.
  UserInfo::User.mission_daily = "2020-01-01 00:00:00";
  // Brings the derived fields, such as the parsed mission date, in line with the values just set.
  ParseValues(UserInfo::User);
  // The home page enters again with the reward due.
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  ASSERT_TRUE(RunUntil([&] { return Sent("user/set") == 1; }));
  // The reward is 20 on top of the 30 set above.
  ASSERT_TRUE(RunUntil([] { return UserInfo::User.experience == 50; }));
  std::string form;
  {
    std::lock_guard lock(mutex_);
    form = forms_["user/set"][0];
  }
  // The field list is itself form-encoded: %3D is the equals sign, %27 the quote and %2C the
  // comma. Decoded, the list holds mission_daily='...' followed by ,experience=50 in one request.
  EXPECT_NE(form.find("mission_daily%3D%27"), std::string::npos) << form;
  EXPECT_NE(form.find("%2Cexperience%3D50"), std::string::npos) << form;
  EXPECT_FALSE(Zelkora::scr_scene_profile::DailyRewardDue(UserInfo::User, Corvix::LocalNow()));
  // The same day again: nothing more is sent.
  Menu().Open("Temas");
  Menu().BackTo("Perfil");
  Frames(30);
  // Still the one request from before, after 30 frames in which a second could have gone out.
  EXPECT_EQ(Sent("user/set"), 1u);
}

}  // namespace

namespace {

TEST_F(QuizPage, AReportTheServerRefusesIsNoSuccess) {
  scr_scene_quiz::questions = {Make(1, "", true, 10)};
  Reply("quiz/submit", R"({"error_code":0,"total_score":10,"combo_break":false,"is_king":false})");
  Reply("question/report", R"({"error_code":2,"message":"Questão não encontrada"})");
  Menu().Open("Quiz");
  scr_scene_result* result = FinishedResult();
  // The report is opened for the first question, by index.
  result->ShowReportScreen(0);
  At<Engine::InputField>("Resultado", "Report Screen/report/InputField")->SetText("errada");
  At<Engine::Button>("Resultado", "Report Screen/buttons/yes")->Press();
  // Sent alone would only show that the request reached the server; waiting for Idle as well lets
  // the page handle the reply.
  ASSERT_TRUE(RunUntil([&] { return Sent("question/report") == 1 && Zelkora::General::Idle(); }));
  Frames(5);
  EXPECT_TRUE(Shown("Erro ao reportar questão."));
  EXPECT_FALSE(Shown("Enviado para revisão!"));
  // The form stays open on a refusal.
  EXPECT_TRUE(Page("Resultado")->Find("Report Screen")->activeSelf());
}

}  // namespace
