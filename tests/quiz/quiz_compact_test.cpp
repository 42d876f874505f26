// The compact quiz page "QuizCompacto": a whole quiz against the reference server with pictures
// from its folder, and against a stand-in server for failed pictures and the layout setting.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/sprites.h"
#include "engine/device/device.h"
#include "quiz/quiz_rules.h"
#include "quiz/result.h"
#include "quiz/subjects.h"
#include "server/content.h"
#include "support/game_server_test.h"
#include "support/game_stand_in_test.h"
#include "tests/quiz/clip_checks.h"

namespace {

using Zelkora::Question;
using Zelkora::scr_scene_quiz;
using Zelkora::scr_scene_quiz_new;
using Zelkora::UserInfo;
namespace WebServer = Zelkora::WebServer;
using Icon = scr_scene_quiz_new::AnswerIcon;

constexpr const char* kPage = "QuizCompacto";

// The page is looked up on each call instead of being kept, because a reload of the scene replaces
// it and a stored pointer would then dangle.
Engine::GameObject* CompactPage() {
  return Corvix::MenuController::instance->gameObject()->Find(kPage);
}

// Looks at the whole parent chain, so an element inside a hidden page or panel counts as not
// active even if its own flag is on. A path that finds nothing also gives false.
bool Active(const std::string& path) {
  Engine::GameObject* object = CompactPage()->Find(path);
  return object && object->activeInHierarchy();
}

// The question on screen, once the page takes answers.
bool QuestionReady() {
  // The order matters: there may be no instance before the page has opened, and the click-blocking
  // panel is reached through it.
  auto* quiz = scr_scene_quiz_new::instance.get();
  return quiz && CompactPage()->activeInHierarchy() && scr_scene_quiz_new::CurrentQuestion() &&
         !quiz->panelStopClick->activeSelf();
}

std::vector<std::string> ChildNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& child : CompactPage()->Find(path)->children()) names.push_back(child->name());
  return names;
}

std::vector<Icon*> ShownIcons() {
  std::vector<Icon*> icons;
  // The hidden template sits among the icons and carries the same component, so it is the active
  // flag that keeps it out of the result.
  for (const auto& child : CompactPage()->Find("icons")->children())
    if (auto* icon = child->GetComponent<Icon>(); icon && child->activeSelf())
      icons.push_back(icon);
  return icons;
}

// Whether a row shows its right label and icon (`right`) or its wrong ones; none for a row that
// shows neither pair.
std::optional<bool> RowMark(const std::string& row) {
  const bool right = Active("options/" + row + "/labels/right");
  const bool wrong = Active("options/" + row + "/labels/wrong");
  EXPECT_EQ(right, Active("options/" + row + "/marks/right")) << row;
  EXPECT_EQ(wrong, Active("options/" + row + "/marks/wrong")) << row;
  // Equal flags mean neither mark or both. Neither is the normal state of a row that was not
  // chosen; both at once is reported as a failure.
  if (right == wrong) {
    EXPECT_FALSE(right) << row << " shows both marks";
    return std::nullopt;
  }
  return right;
}

// A subject whose every question has a picture: names served raw ("@"), names the picture route
// would send as Base64, and a new file whose name needs escaping in an address.
constexpr const char* kPictureBank = R"({"subjects": [{"name": "Figuras", "questions": [
  {"text": "Quantos lados tem um retângulo?", "options": ["4", "3", "5"], "correct": [0],
   "image": "retangulo_4x3.png"},
  {"text": "Que fração da figura está pintada?", "options": ["1/2", "3/8", "5/8"], "correct": [1],
   "image": "fracao_3_8.png", "image_raw": true},
  {"text": "Quais são triângulos?", "options": ["A", "B", "C", "D"], "correct": [0, 2],
   "image": "triangulo.png"},
  {"text": "Qual camada a seta indica?", "options": ["crosta", "manto", "núcleo"], "correct": [1],
   "image": "camadas_terra.png", "link": "https://escola.demo/camadas"},
  {"text": "De que cor é o ponto?", "options": ["vermelho", "preto"], "correct": [1],
   "image": "ponto #1.png"}]}]})";

class CompactQuizFlow : public ReferenceServerTest {
 protected:
  void PrepareDatabase(Server::Database& db) override {
    // The picture is written before the import, which is handed the same folder.
    std::ofstream(dir_ / "ponto #1.png", std::ios::binary) << QuizTests::PngBytes();
    int imported = 0;
    ASSERT_EQ(Server::ImportQuestions(db, kPictureBank, dir_.string(), &imported), "");
    ASSERT_EQ(imported, 5);
    ASSERT_EQ(Server::SetSetting(db, "quiz_layout", "compact"), "");
    // The answers come from the same JSON that was imported, turned from indices into texts
    // because the page shows options shuffled. For "Quais são triângulos?" the indices 0 and 2
    // become the set A and C.
    const auto bank = nlohmann::json::parse(kPictureBank);
    for (const auto& subject : bank["subjects"])
      for (const auto& q : subject["questions"])
        for (int k : q["correct"])
          right_[q["text"].get<std::string>()].insert(q["options"][k].get<std::string>());
  }

  // Chooses the right options (or one wrong one), submits, checks the marks of the chosen rows
  // only, and waits for the next question or the result page.
  void Answer(bool right) {
    scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
    ASSERT_NE(scr_scene_quiz_new::CurrentQuestion(), nullptr);
    const Question& q = *scr_scene_quiz_new::CurrentQuestion();
    ASSERT_TRUE(right_.contains(q.text)) << q.text << " of " << q.subject;
    std::set<std::string> chosen;
    for (size_t i = 0; i < quiz->options.size(); ++i) {
      const std::string& text = q.options[i].text;
      const bool isRight = right_.at(q.text).contains(text);
      // For a right answer every right option goes on. For a wrong one only the first non-empty
      // wrong option does, since chosen is no longer empty after it. The other rows are switched
      // off explicitly, so no earlier choice is left over.
      const bool on = !text.empty() && (right ? isRight : (!isRight && chosen.empty()));
      quiz->options[i].Toggle()->SetIsOn(on);
      if (on) chosen.insert(quiz->options[i].gameObject()->name());
    }
    // Read before the press, because the index moves on while this method is still waiting and the
    // final wait compares against it.
    const int index = scr_scene_quiz_new::questionIndex;
    At<Engine::Button>(kPage, "options/submit")->Press();
    EXPECT_EQ(Zelkora::General::instance->waitText->text, "Enviando Questão");
    // The marks belong to the question just answered, so they are checked as soon as its verdict
    // shows and before the wait for the next question.
    ASSERT_TRUE(RunUntil([&] { return Active(right ? "Hit" : "Error"); }));
    // The submit button is a sibling of the rows in the same list and has no marks to check.
    for (const std::string& row : ChildNames("options")) {
      if (row == "submit") continue;
      const std::optional<bool> mark = RowMark(row);
      // A right option the player missed stays unmarked: choosing "3" for the rectangle marks that
      // row wrong and gives nothing away about "4".
      if (chosen.contains(row))
        EXPECT_EQ(mark, right) << row;
      else
        EXPECT_EQ(mark, std::nullopt) << row;
    }
    // The last question has no successor, so the result page also ends the wait. A changed index
    // is not enough by itself, because the page may not take answers yet at that moment.
    ASSERT_TRUE(RunUntil([&] {
      return PageShown("Resultado") ||
             (scr_scene_quiz_new::questionIndex != index && QuestionReady());
    }));
  }
  // The research button stays locked for 10 seconds of each question.
  void ExpectResearchLockedForTenSeconds() {
    scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
    EXPECT_FALSE(quiz->hintButton->interactable);
    // 290 frames of 1/30 s are about 9.67 s, just short of the limit; the 15 frames further down
    // bring the total to about 10.17 s. The two checks therefore pin the unlocking to the tenth
    // second.
    Frames(290, 1.0 / 30);
    EXPECT_FALSE(quiz->hintButton->interactable);
    EXPECT_TRUE(quiz->hintEffect->IsName(scr_scene_quiz::kHintIdle));
    Frames(15, 1.0 / 30);
    EXPECT_TRUE(quiz->hintButton->interactable);
    EXPECT_TRUE(quiz->hintEffect->IsName(scr_scene_quiz::kHintPlay));
  }
  // The question's downloaded picture in the picture element, with the toggle on.
  void ExpectPictureShown(const Question& q) {
    ASSERT_TRUE(q.image && q.image->Valid()) << q.image_filename;
    ASSERT_TRUE(Active("picture") && Active("picture toggle")) << q.image_filename;
    auto* picture = At<Engine::Image>(kPage, "picture");
    // The sprite name is derived from the question's id, so a picture left over from the previous
    // question would fail here. The width check below ties the registered sprite to the image this
    // question downloaded.
    EXPECT_EQ(picture->sprite, scr_scene_quiz::PictureSprite(q.id));
    auto sprite = Engine::RuntimeSprites::Find(picture->sprite);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, q.image->width);
    EXPECT_TRUE(At<Engine::Toggle>(kPage, "picture toggle")->isOn());
  }

  // Right option texts by statement, filled in PrepareDatabase and read by Answer. Statements must
  // be unique in the bank, or their answers would merge.
  std::map<std::string, std::set<std::string>> right_;
};

TEST_F(CompactQuizFlow, AWholeQuizWithFolderPicturesReachesTheResultPage) {
  EXPECT_EQ(WebServer::quiz_layout, "compact");
  // A copy, not a reference: the quiz changes UserInfo::User, and the totals at the end are
  // compared with these starting values.
  const UserInfo before = UserInfo::User;
  Menu().Open("Temas");
  Frames(2);
  for (auto& row : Page("Temas")->GetComponent<Zelkora::scr_scene_subjects>()->subjects)
    if (row.Info.name == "Figuras") row.IsOn(true);
  At<Engine::Button>("Temas", "start")->Press();
  ASSERT_TRUE(RunUntil(QuestionReady));
  EXPECT_FALSE(PageShown("Quiz"));
  EXPECT_FALSE(Zelkora::General::IsLoading());
  // A reference on purpose, so that the answered flags and scores set during the quiz are visible
  // through it.
  const auto& questions = scr_scene_quiz::questions;
  ASSERT_EQ(questions.size(), 5u);

  // Five rows copied from the template, before the list's last child; the template is gone.
  Frames(1);
  EXPECT_EQ(ChildNames("options"), (std::vector<std::string>{"Option 0", "Option 1", "Option 2",
                                                             "Option 3", "Option 4", "submit"}));
  // One icon per question, each in the template's look.
  ASSERT_EQ(ShownIcons().size(), 5u);
  // This includes the icon of the question now on screen: it starts as Blank, not as Current.
  for (Icon* icon : ShownIcons()) {
    EXPECT_EQ(icon->state(), Icon::State::Blank);
    for (const char* look : {"backg/right", "backg/wrong", "backg/current"})
      EXPECT_FALSE(icon->gameObject()->Find(look)->activeSelf()) << look;
  }

  int rights = 0;
  for (int i = 0; i < 5; ++i) {
    // Bound anew on each pass, since Answer moves the page on to another question.
    const Question& q = *scr_scene_quiz_new::CurrentQuestion();
    // Every picture came as the file itself, those named for Base64 and the escaped name too.
    ASSERT_NO_FATAL_FAILURE(ExpectPictureShown(q));
    EXPECT_EQ(TextAt(kPage, "question/Viewport/Content/Text"), q.text);
    // The caption depends on whether the question has a link. In this bank only the one about the
    // layers has, so it alone shows "Aprender".
    EXPECT_EQ(TextAt(kPage, "Hint/Grey/Text"), q.link.empty() ? "Consultar" : "Aprender");
    // The first pass covers the lock set when the page opens, the second the lock renewed by
    // moving on to another question.
    if (i < 2) {
      ASSERT_NO_FATAL_FAILURE(ExpectResearchLockedForTenSeconds());
    }
    // Questions 1 and 3 are answered wrongly, which gives right, wrong, right, wrong, right and so
    // 3 right answers in total.
    const bool right = i != 1 && i != 3;
    ASSERT_NO_FATAL_FAILURE(Answer(right));
    EXPECT_TRUE(questions[i].answered);
    EXPECT_EQ(questions[i].score > 0, right) << questions[i].text;
    if (!right) {
      EXPECT_EQ(UserInfo::User.combo, 0);
    }
    rights += right ? 1 : 0;
  }

  auto* result = Page("Resultado")->GetComponent<Zelkora::scr_scene_result>();
  ASSERT_TRUE(PageShown("Resultado"));
  EXPECT_FALSE(CompactPage()->activeSelf());
  // Both routines must end before the rows and totals are read, because they may still be changing
  // until then.
  ASSERT_TRUE(RunUntil([&] { return result->submitting.IsDone() && result->animation.IsDone(); }));
  Engine::GameObject* rows = Page("Resultado")->Find("panel/body/questions");
  ASSERT_EQ(rows->childCount(), 5u);
  int marked = 0;
  for (size_t i = 0; i < 5; ++i) marked += rows->child(i)->Find("correctbg")->activeSelf() ? 1 : 0;
  EXPECT_EQ(marked, rights);
  const UserInfo server = ServerRecord();
  EXPECT_EQ(UserInfo::User.magic_power, server.magic_power);
  // Each right answer is worth 10 points here, so three of them raise the power by 30. Comparing
  // with the server alone would not catch both sides being wrong in the same way.
  EXPECT_EQ(UserInfo::User.magic_power, before.magic_power + 10 * rights);
  EXPECT_EQ(UserInfo::User.right, before.right + rights);
  EXPECT_EQ(UserInfo::User.wrong, server.wrong);
  EXPECT_EQ(UserInfo::User.combo, server.combo);
}

class CompactPageTest : public QuizTests::StandInTest {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop there as well.
  void OpenCompact() {
    Menu().Open(kPage);
    ASSERT_TRUE(RunUntil(QuestionReady));
  }
};

TEST_F(CompactPageTest, AFailedOrUndecodablePictureStillOpensTheQuestionWithoutOne) {
  // "falta.png" gets the stand-in's JSON envelope, not a picture; "@um.png" the file itself.
  scr_scene_quiz::questions = {Make(1, "falta.png"), Make(2, "@um.png"), Make(3)};
  Reply("imgs/questions/@um.png", QuizTests::PngBytes());
  // The delay keeps the pictures outstanding long enough for the loading screen to be seen after
  // two frames.
  pictureDelayMs_ = 200;
  Menu().Open(kPage);
  Frames(2);
  EXPECT_TRUE(Zelkora::General::IsLoading());
  EXPECT_EQ(Zelkora::General::instance->waitText->text, "Carregando Questão");
  ASSERT_TRUE(RunUntil(QuestionReady));
  // The count reaches 3 although only one picture could be decoded. The failed one and the
  // question without a picture count as well, so neither keeps the page from opening.
  EXPECT_EQ(scr_scene_quiz_new::instance->loadedImages, 3);
  EXPECT_FALSE(Zelkora::General::IsLoading());
  EXPECT_EQ(scr_scene_quiz_new::questionIndex, 0);
  EXPECT_FALSE(scr_scene_quiz::questions[0].image);
  EXPECT_FALSE(Active("picture"));
  EXPECT_FALSE(Active("picture toggle"));
  ASSERT_TRUE(scr_scene_quiz::questions[1].image);
  EXPECT_EQ(scr_scene_quiz::questions[1].image->width, 1);
  // Straight from the folder: the picture route is never asked.
  EXPECT_EQ(Sent("imgs/questions/falta.png"), 1u);
  // Exactly one request for each picture shows that the answer that could not be decoded is not
  // asked for again.
  EXPECT_EQ(Sent("imgs/questions/@um.png"), 1u);
  EXPECT_EQ(Sent("question/image"), 0u);
  // Three icons; reopening replaces them rather than adding more.
  EXPECT_EQ(ShownIcons().size(), 3u);
  // Hiding and showing the page starts its opening again with the same three questions, which is
  // where icons could pile up.
  CompactPage()->SetActive(false);
  CompactPage()->SetActive(true);
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz_new::instance->opening.IsDone(); }));
  Frames(2);
  EXPECT_EQ(ShownIcons().size(), 3u);
  EXPECT_EQ(ChildNames("icons").size(), 4u);  // with the hidden template
}

TEST_F(CompactPageTest, AnIconShowsTheLookOfItsStateAlone) {
  scr_scene_quiz::questions = {Make(1)};
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  ASSERT_EQ(ShownIcons().size(), 1u);
  Icon* icon = ShownIcons()[0];
  // The states are applied in turn to one icon, so a look left on by the previous state would show
  // up. Blank comes last and has to clear the look of Current.
  const std::pair<Icon::State, const char*> cases[] = {{Icon::State::Right, "backg/right"},
                                                       {Icon::State::Wrong, "backg/wrong"},
                                                       {Icon::State::Current, "backg/current"},
                                                       {Icon::State::Blank, ""}};
  for (const auto& [state, shown] : cases) {
    icon->state(state);
    EXPECT_EQ(icon->state(), state);
    // Blank is paired with an empty name, which equals none of the three paths, so all three looks
    // must then be off.
    for (const char* look : {"backg/right", "backg/wrong", "backg/current"})
      EXPECT_EQ(icon->gameObject()->Find(look)->activeSelf(), std::string(look) == shown)
          << int(state) << " " << look;
  }
}

TEST_F(CompactPageTest, ThePictureToggleGrowsAndShrinksTheFrameOverTime) {
  scr_scene_quiz::questions = {Make(1, "@um.png")};
  Reply("imgs/questions/@um.png", QuizTests::PngBytes());
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  ASSERT_TRUE(Active("picture"));
  scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
  // The clips size the picture element itself.
  ASSERT_NE(quiz->imageAnimation.get(), nullptr);
  // The animator has to sit on the picture's own object; on a parent, its clips would resize
  // something else.
  EXPECT_EQ(quiz->imageAnimation->gameObject(), quiz->image->gameObject());
  ASSERT_NO_FATAL_FAILURE(
      QuizTests::ExpectPictureToggleClips(quiz->imageAnimation.get(), quiz->imageToggle.get()));
}

TEST_F(CompactPageTest, TheResearchEffectCallsOnlyOnceTheLockedButtonOpensAfterTenSeconds) {
  scr_scene_quiz::questions = {Make(1), Make(2)};
  Reply("quiz/answer", R"({"error_code":0,"score":10})");
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
  Engine::Animator* effect = quiz->hintEffect.get();
  // The last argument says that this page also locks the button itself until the effect starts;
  // the full quiz page passes false because its button works at once.
  ASSERT_NO_FATAL_FAILURE(
      QuizTests::ExpectHintCallsAfterTenSeconds(effect, quiz->hintButton.get(), true));
  // The next question locks the button again and puts the effect back at rest.
  quiz->SelectItems(1);
  quiz->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz_new::questionIndex == 1 && QuestionReady(); }));
  EXPECT_FALSE(quiz->hintButton->interactable);
  EXPECT_TRUE(effect->IsName(scr_scene_quiz::kHintIdle));
  // At rest the effect's image is still there but fully transparent, so its alpha is checked and
  // not whether it is active.
  EXPECT_FLOAT_EQ(effect->gameObject()->GetComponent<Engine::Image>()->color.a, 0);
}

TEST_F(CompactPageTest, TheFolderComesFromTheSettingsLinkAndNamesAreEscaped) {
  // The link is given without a slash at its end, and the request must still reach the file inside
  // that folder.
  WebServer::siteLinks = {{"imgs_questions", server_.Url("/api/v03/fotos")}};
  scr_scene_quiz::questions = {Make(1, "a b#c?.png")};
  Reply("fotos/a b#c?.png", QuizTests::PngBytes());
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  // The path is compared in its decoded form. Left unescaped, "#" would begin the fragment and the
  // server would see a request for "a b" only.
  EXPECT_EQ(Sent("fotos/a b#c?.png"), 1u);
  ASSERT_TRUE(scr_scene_quiz::questions[0].image);
  EXPECT_TRUE(Active("picture"));
  EXPECT_EQ(At<Engine::Image>(kPage, "picture")->sprite, scr_scene_quiz::PictureSprite(1));
}

TEST_F(CompactPageTest, AWrongAnswerZeroesTheComboAndResearchUnlocksAfterTenSeconds) {
  std::vector<std::string> opened;
  // The handler is global and holds a reference to the local list, so it has to be cleared before
  // this test returns.
  Engine::Device::openUrlHandler = [&](const std::string& url) { opened.push_back(url); };
  scr_scene_quiz::questions = {Make(1), Make(2)};
  Reply("quiz/answer", R"({"error_code":0,"score":0})");
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
  // Locked: a press does nothing until the timer has run.
  At<Engine::Button>(kPage, "Hint")->Press();
  EXPECT_TRUE(opened.empty());
  // 610 frames of 1/60 s are about 10.17 s, just past the ten-second lock.
  Frames(610, 1.0 / 60);
  At<Engine::Button>(kPage, "Hint")->Press();
  Engine::Device::openUrlHandler = {};
  EXPECT_EQ(opened.size(), 1u);
  // The flag is sent with the answer as "searched=True" and has to be cleared for the next
  // question, or that one would count as researched too.
  EXPECT_TRUE(quiz->player_searched);

  quiz->SelectItems(2);
  quiz->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return Active("Error"); }));
  {
    std::lock_guard lock(mutex_);
    EXPECT_NE(forms_["quiz/answer"][0].find("searched=True"), std::string::npos);
  }
  EXPECT_EQ(UserInfo::User.combo, 0);
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz_new::questionIndex == 1 && QuestionReady(); }));
  EXPECT_FALSE(quiz->player_searched);
  EXPECT_FALSE(quiz->hintButton->interactable);  // locked again for the new question
}

// A row scrolls a long option and the player scrolls it down; at the next question the same row
// holds a short option: it starts at its top again and no longer scrolls.
TEST_F(CompactPageTest, ARowScrollsALongOptionAndFitsTheNextQuestionsShortOne) {
  const std::string longOption(300, 'y');
  scr_scene_quiz::questions = {Make(1), Make(2)};
  // Five options each, so that every row shows one at both questions.
  for (Question& q : scr_scene_quiz::questions) {
    q.opt3 = "d", q.opt4 = "e";
    // The page shows the options array, so it has to be rebuilt after opt3 and opt4 are set. This
    // also shuffles it.
    q.ConvertOptionsToArray();
  }
  // The long text goes into the array after the conversion, which would otherwise have replaced it
  // with the original option.
  for (auto& option : scr_scene_quiz::questions[0].options)
    if (option.text == "a") option.text = longOption;
  Reply("quiz/answer", R"({"error_code":0,"score":10})");
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  scr_scene_quiz_new* quiz = scr_scene_quiz_new::instance.get();
  Frames(2);
  // The options are shown shuffled: find the rows by their texts.
  auto rowShowing = [&](auto&& wanted) -> Engine::GameObject* {
    // Hidden rows are skipped, since they may hold old text. With no match the result is null,
    // which the assertion after the two lookups catches.
    for (auto& row : quiz->options)
      if (row.gameObject()->activeSelf() && wanted(row.Text()->text)) return row.gameObject();
    return nullptr;
  };
  Engine::GameObject* row = rowShowing([&](const std::string& t) { return t == longOption; });
  Engine::GameObject* shortRow = rowShowing([](const std::string& t) { return t == "b"; });
  ASSERT_TRUE(row && shortRow);
  auto* scroll = row->GetComponent<Engine::ScrollRect>();
  Engine::GameObject* column = row->Find("Viewport/Content");
  ASSERT_TRUE(scroll && column);
  // Measured once and used again after the next question, where the content has to be exactly as
  // tall as the frame.
  const float frame = row->Find("Viewport")->rectTransform()->WorldRect().height;
  EXPECT_TRUE(scroll->vertical);
  EXPECT_GT(column->rectTransform()->WorldRect().height, frame);
  EXPECT_FALSE(shortRow->GetComponent<Engine::ScrollRect>()->vertical);
  EXPECT_TRUE(
      shortRow->Find("Viewport/Content/Text")->GetComponent<Engine::Text>()->resizeTextForBestFit);
  // Stands for the player's scrolling: the column is moved by 40, and the next question has to
  // bring it back to 0.
  column->rectTransform()->anchoredPosition = {0, 40};

  quiz->SelectItems(2);
  quiz->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz_new::questionIndex == 1 && QuestionReady(); }));
  Frames(2);
  // The row is the same object as before. It is still shown because the second question fills all
  // five options too.
  ASSERT_TRUE(row->activeSelf());
  EXPECT_FALSE(scroll->vertical);
  EXPECT_TRUE(
      row->Find("Viewport/Content/Text")->GetComponent<Engine::Text>()->resizeTextForBestFit);
  EXPECT_EQ(column->rectTransform()->anchoredPosition, (Engine::Vector2{0, 0}));
  EXPECT_FLOAT_EQ(column->rectTransform()->WorldRect().height, frame);
}

TEST_F(CompactPageTest, ErrorCodeThreeSkipsAndOtherCodesLeaveForPerfil) {
  scr_scene_quiz::questions = {Make(1), Make(2)};
  Reply("quiz/answer", R"({"error_code":3,"message":"Questão indisponível"})");
  ASSERT_NO_FATAL_FAILURE(OpenCompact());
  scr_scene_quiz_new::instance->SelectItems(1);
  scr_scene_quiz_new::instance->SubmitButton();
  ASSERT_TRUE(RunUntil([] { return scr_scene_quiz_new::questionIndex == 1 && QuestionReady(); }));
  EXPECT_FALSE(scr_scene_quiz::questions[0].answered);

  // Replaces the earlier reply for the same route, so the second question's answer gets code 1
  // where the first got 3.
  Reply("quiz/answer", R"({"error_code":1,"message":"Quiz encerrado"})");
  // This reference turns false once its object is destroyed, which is how the test notices the
  // reload. A plain pointer would go on looking valid.
  Engine::Ref<Engine::GameObject> before(CompactPage());
  scr_scene_quiz_new::instance->SelectItems(1);
  scr_scene_quiz_new::instance->SubmitButton();
  // The scene "Perfil" is loaded afresh, on its home page.
  ASSERT_TRUE(RunUntil([&] { return !before; }));
  Frames(2);
  EXPECT_TRUE(PageShown("Perfil"));
  EXPECT_FALSE(CompactPage()->activeSelf());
  EXPECT_FALSE(scr_scene_quiz::questions[1].answered);
}

// The server's "quiz_layout" decides which page the subject page opens.
TEST_F(CompactPageTest, TheLayoutSettingPicksThePage) {
  Reply("quiz/get", R"({"error_code":0,"data":[{"id":7,"text":"Sete?","opt0":"a","opt1":"b"}]})");
  // Each fragment begins with a comma because it is appended after the "motd" entry, so the empty
  // one still leaves valid JSON. It follows "compact" on purpose: a missing setting has to return
  // to the full page and not keep the previous layout.
  const std::pair<const char*, const char*> cases[] = {
      {R"(,{"name":"quiz_layout","value":"compact"})", kPage},
      {"", "Quiz"},
      {R"(,{"name":"quiz_layout","value":"Compact"})", "Quiz"},
      {R"(,{"name":"quiz_layout","value":"full"})", "Quiz"},
  };
  for (const auto& [setting, page] : cases) {
    Reply("app/settings",
          std::string(R"({"error_code":0,"links":[],"block_features":[],"settings":[)") +
              R"({"name":"motd","value":""})" + setting + "]}");
    // The settings must have arrived before the subject page starts a quiz, since they decide
    // which page it opens.
    Engine::Routine download = WebServer::DownloadSettings(true);
    ASSERT_TRUE(RunUntil([&] { return download.IsDone(); }));
    Menu().Open("Temas");
    Frames(2);
    At<Engine::Button>("Temas", "start")->Press();
    ASSERT_TRUE(RunUntil([&] { return PageShown(page); })) << setting;
    EXPECT_FALSE(PageShown(std::string(page) == kPage ? "Quiz" : kPage)) << setting;
    // Returns to the home page so that each case enters the subject page the same way.
    Menu().BackTo("Perfil");
    Frames(2);
  }
}

TEST(CompactQuizRules, PicturesAddressesAndPages) {
  using Zelkora::QuizRules::FolderPictureAddress;
  EXPECT_EQ(FolderPictureAddress("http://h/imgs/questions/", "@fig 1.png"),
            "http://h/imgs/questions/%40fig%201.png");
  // Slashes are escaped like the other reserved characters, so the whole name remains one path
  // segment under the folder. Dots are left as they are.
  EXPECT_EQ(FolderPictureAddress("http://h/imgs/questions/", "../a/b?c#d.png"),
            "http://h/imgs/questions/..%2Fa%2Fb%3Fc%23d.png");
  // The comparison is exact: neither a capital letter nor a space at the end is forgiven, and
  // anything unknown falls back to the full page.
  for (const char* other : {"", "full", "Compact", "compact "})
    EXPECT_EQ(Zelkora::QuizRules::QuizPage(other), "Quiz") << other;
  EXPECT_EQ(Zelkora::QuizRules::QuizPage("compact"), "QuizCompacto");
}

}  // namespace
