#pragma once
// scr_scene_subjects, the page "Temas": the subjects the server offers, one toggle row each;
// starting asks the server for a quiz of the chosen subject (or a mix when none is on) and opens
// the quiz page ("Quiz", or "QuizCompacto" when the server's settings ask for the compact one).
// While a quiz is in progress the page offers to continue it.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora {

class scr_scene_subjects : public Engine::Behaviour<scr_scene_subjects> {
 public:
  static constexpr int kQuizSize = 5;

  class Subject {
   public:
    static inline Engine::Ref<Engine::GameObject> templateObject;
    QuizInfo Info;
    Engine::Ref<Engine::GameObject> transform;
    Engine::Ref<Engine::Toggle> toggle;
    explicit Subject(const QuizInfo& info);
    bool IsOn() const { return toggle && toggle->isOn(); }
    void IsOn(bool on) {
      if (toggle) toggle->SetIsOn(on);
    }
  };

  Engine::Ref<Engine::GameObject> subject_template;
  Engine::Ref<Engine::Button> startButton;
  Engine::Ref<Engine::Button> subjectButton;
  Engine::Ref<Engine::Text> startText;
  Engine::Ref<Engine::Text> subjectText;
  std::vector<Subject> subjects;

  std::string_view TypeName() const override { return "scr_scene_subjects"; }
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void StartQuiz();
  // What "quiz/get" asks for with this row on (none: a mix of all subjects).
  struct QuizRequest {
    std::optional<int> quiz_id;
    int questions = kQuizSize;
  };
  static QuizRequest RequestFor(const QuizInfo* chosen);
  Engine::Routine starting;

 private:
  Engine::Routine Starting();
  void BuildRows();
  void ShowChild(const char* name, bool shown);
  const QuizInfo* Chosen() const;
};

void RegisterSubjectComponents();

}  // namespace Zelkora
