#pragma once
// The quiz page's decisions, kept apart from the page so that they can be checked on their own:
// which question comes next, the progress bar's target, the answer bits, the research address,
// the bytes and address of a downloaded picture and which layout plays the quiz.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/records.h"

namespace Zelkora::QuizRules {

// The first position after `index` whose question is not answered; the count when none is left.
int NextUnanswered(const std::vector<Question>& questions, int index);
// index / count, but 0 once a question before `index` has scored nothing; 0 for no questions.
float ProgressTarget(const std::vector<Question>& questions, int index);
// "Desafio 2/5" for the second of five.
std::string RibbonText(int index, int count);
// The sum of the answer bits of the options that are on (same positions as `options`).
int AnswerBits(const std::vector<Question::Option>& options, const std::vector<bool>& on);
// The question's study link, else the search address followed by the escaped statement.
std::string ResearchAddress(const Question& question, const std::string& searchAddress);
// The picture file of a "question/image" reply: the body itself for names starting with "@",
// otherwise the body read as Base64. None when the Base64 text is malformed.
std::optional<std::string> PictureBytes(std::string_view fileName, std::string_view body);
// A picture file in the question-image folder: the folder followed by the escaped file name (a
// name from the server must not reach into other paths or change the query).
std::string FolderPictureAddress(const std::string& folder, std::string_view fileName);
// The menu page that plays the quiz for the server setting "quiz_layout".
std::string QuizPage(std::string_view layoutSetting);
// Moves `current` toward `target` by at most `step` (its sign ignored), never past it.
float MoveTowards(float current, float target, float step);

}  // namespace Zelkora::QuizRules
