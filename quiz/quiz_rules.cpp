/*
 * Pure decisions of the quiz pages: results come from the arguments alone, with no shared question
 * list or page object involved. Positions count from 0 and the question count itself means "past
 * the end".
 */
#include "quiz/quiz_rules.h"

#include <sodium.h>

#include <cmath>

#include "corvix/requests.h"

namespace Zelkora::QuizRules {

int NextUnanswered(const std::vector<Question>& questions, int index) {
  const int count = int(questions.size());
  // An index of -1, before the first question, starts the scan at 0. With five questions and index
  // 4 the result is 5, the count.
  int next = std::max(index + 1, 0);
  while (next < count && questions[next].answered) ++next;
  return std::min(next, count);
}

float ProgressTarget(const std::vector<Question>& questions, int index) {
  const int count = int(questions.size());
  if (count == 0) return 0;
  // With four questions and index 2, scores 1 and 1 give 0.5, while 1 and 0 give 0.
  for (int i = 0; i < index && i < count; ++i)
    if (questions[i].score == 0) return 0;
  return float(index) / float(count);
}

std::string RibbonText(int index, int count) {
  return "Desafio " + std::to_string(index + 1) + "/" + std::to_string(count);
}

int AnswerBits(const std::vector<Question::Option>& options, const std::vector<bool>& on) {
  int sum = 0;
  for (size_t i = 0; i < options.size() && i < on.size(); ++i)
    if (on[i]) sum += options[i].value;
  return sum;
}

std::string ResearchAddress(const Question& question, const std::string& searchAddress) {
  if (!question.link.empty()) return question.link;
  // Raw text (spaces, "&", "#", accents) would break the address or cut the search short.
  return searchAddress + Corvix::UrlEncode(question.text);
}

std::optional<std::string> PictureBytes(std::string_view fileName, std::string_view body) {
  if (fileName.starts_with('@')) return std::string(body);
  // Four Base64 characters hold three bytes, and the extra 3 covers the rounding down: 10
  // characters get 7 + 3 bytes.
  std::string bytes(body.size() * 3 / 4 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), body.data(),
                        body.size(), " \r\n\t", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != body.data() + body.size())
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

std::string FolderPictureAddress(const std::string& folder, std::string_view fileName) {
  return folder + Corvix::UrlEncode(fileName);
}

std::string QuizPage(std::string_view layoutSetting) {
  return layoutSetting == "compact" ? "QuizCompacto" : "Quiz";
}

float MoveTowards(float current, float target, float step) {
  step = std::fabs(step);
  // Returning the target itself lets callers loop until the two floats are equal.
  if (std::fabs(target - current) <= step) return target;
  return current + (target > current ? step : -step);
}

}  // namespace Zelkora::QuizRules
