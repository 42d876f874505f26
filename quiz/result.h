#pragma once
// scr_scene_result, the page "Resultado": one row per question of the finished quiz, the
// submission of the quiz, the player's new score, combo and crown, the counting animation, and
// the report of a faulty question.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_result : public Engine::Behaviour<scr_scene_result> {
 public:
  static constexpr int kMinRows = 5;
  static constexpr float kCountSeconds = 5;
  static inline std::string rowTemplate = "Prefabs/pref_result_question";

  std::vector<Question> questions;
  std::string bgm;
  Engine::Ref<Engine::Image> progressImage;
  float progressTotal = 0;
  Engine::Ref<Engine::Text> scoreText;
  float scoreCurrent = 0;
  int scoreTotal = 0;
  Engine::Ref<Engine::Text> comboText;
  Engine::Ref<Engine::Text> reportQuestionText;
  Engine::Ref<Engine::Text> reportQuestionTextFull;
  std::vector<Engine::Ref<Engine::GameObject>> questionObjs;

  std::string_view TypeName() const override { return "scr_scene_result"; }
  void Awake() override;
  void OnEnable() override;

  void ShowFullText(int index);
  void HideFullText();
  void ShowReportScreen(int index);

  // Share of questions with points; 0 for a quiz without questions.
  static float RightShare(const std::vector<Question>& questions);
  // The report panel's text: the statement and every option that has text.
  static std::string FullText(const Question& question);
  // The routines of the last showing (tests wait for them).
  Engine::Routine submitting, animation;

 private:
  void BuildRows();
  Engine::GameObject* AddRow();
  Engine::Routine Submit();
  Engine::Routine Animate();
  Engine::Routine Report(int id, std::string note);
  void SendReport(int index);
  void SetBar(float fill, Engine::Color color);
};

void RegisterResultComponents();

}  // namespace Zelkora
