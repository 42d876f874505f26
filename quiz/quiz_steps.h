#pragma once
// The steps both quiz layouts take alike: a question's picture downloaded into a run-time sprite,
// an answer sent and the server's verdict played out, the research timer, the option toggles'
// group, and the clips of the picture frame and of the research button's effect.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvix/requests.h"
#include "corvix/timers.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/controls.h"
#include "engine/ui/effects.h"
#include "engine/ui/widgets.h"
#include "net/records.h"

namespace Zelkora::QuizSteps {

// Reads a picture reply into the picture file's bytes; none when the reply holds no file.
using PictureFile = std::function<std::optional<std::string>(std::string_view body)>;

// Sends `request` (forced retry, the picture time-out, a few attempts) and, when the file decodes,
// keeps it as the picture of the shared question k and as that question's run-time sprite. `done`
// runs at the end whatever happened: a picture that fails still counts as loaded, so the quiz goes
// on without it.
Engine::Routine LoadPicture(int k, std::shared_ptr<Corvix::WRequest> request, PictureFile file,
                            std::function<void()> done);

// What a layout adds to the shared answer flow.
struct AnswerPage {
  Engine::Ref<Engine::GameObject> page;  // holds the signs "Error", "Hit" and "Hit/Text"
  Engine::Ref<Engine::GameObject> panelStopClick;
  std::string waitMessage;
  std::function<void(bool right)> markChosen;  // marks the chosen rows and turns them off
  std::function<void()> wrong;                 // the layout's own part of a wrong answer
  std::function<void()> advance;               // to the next question
};

// Sends the answer to the shared question `index` and plays out the reply: a transport failure
// lifts the cover and keeps the question; error code 3 moves on, any other error leaves for
// "Perfil"; a verdict marks the chosen rows, shows "Hit" or "Error", pauses and moves on.
Engine::Routine SendAnswer(AnswerPage page, int index, int answer, bool searched);

// The research timer: while it counts, `fill` shows its progress; when it fires the button can be
// used and `effect` plays its call for attention. A reset puts the effect at rest and makes the
// button usable at once or, when `lockedOnReset`, only once the timer fires.
void SetUpHintTimer(Corvix::Timer& timer, Engine::Ref<Engine::Button> button,
                    Engine::Ref<Engine::Animator> effect, Engine::Ref<Engine::Image> fill,
                    bool lockedOnReset);
// The research effect's looping call for attention, or its rest.
void PlayHintClip(Engine::Animator* effect, bool attention);
// The picture frame's grow clip or its shrink clip.
void PlayPictureClip(Engine::Animator* frame, bool grown);

// The option rows as their toggles, one per row in order (null for a row without one).
using RowToggles = std::vector<Engine::Toggle*>;
// The sum of the answer bits of the rows shown whose toggle is on.
int ChosenAnswer(const Question& question, const RowToggles& toggles);
// Turns on exactly the rows whose answer bit is set in `items`.
void SelectItems(const Question& question, const RowToggles& toggles, int items);
// For every row whose toggle is on: `mark` it, then turn its toggle off.
void MarkChosen(const RowToggles& toggles, const std::function<void(size_t row)>& mark);
// Moves a row's toggle into `group` (none: a multiple-choice question, every row independent).
void JoinGroup(Engine::Toggle* toggle, Engine::ToggleGroup* group);
void SetActive(const Engine::Ref<Engine::GameObject>& object, bool active);
// "Aprender" on the page's research button when the question has a study link, else "Consultar".
void ShowResearchLabel(Engine::GameObject* page, const Question& question);

}  // namespace Zelkora::QuizSteps
