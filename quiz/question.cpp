/*
 * Keeps questions grouped by subject and draws random selections from them. Both forms of Select
 * feed their candidates to Sample, which picks in one pass and then shuffles.
 */
#include "quiz/question.h"

#include <algorithm>

#include "corvix/collections.h"
#include "corvix/random.h"
#include "engine/core/log.h"

namespace Zelkora {
namespace {

// One pass of selection sampling: each candidate is taken with probability wanted / remaining.
template <class Candidates>
std::vector<Question> Sample(int num, int count, Candidates&& forEach) {
  // The count must equal the number of candidates fed in. Asking for 2 of 4, the first is taken
  // with chance 2/4; the second then has 1/3 if the first was taken, 2/3 if not. Once wanted
  // equals remaining the ratio is 1 and the rest are taken; a num above count takes everything.
  std::vector<Question> taken;
  int remaining = count;
  int wanted = num;
  forEach([&](const Question& question) {
    const float r = Corvix::Random::value();
    // wanted > 0: a draw of exactly 0 must not take a question nobody asked for.
    if (wanted > 0 && r <= float(wanted) / float(remaining)) {
      taken.push_back(question);
      --wanted;
    }
    --remaining;
  });
  // The pass keeps the candidates in book order, so the result is shuffled to hide it.
  Corvix::Extensions::Shuffle(taken);
  return taken;
}

}  // namespace

// Appends to the subject of that name or opens a new one at the end. Duplicate questions are not
// filtered out.
void QuestionBook::Add(const std::string& subject, const Question& question) {
  for (auto& [name, list] : subjects) {
    if (name == subject) {
      list.push_back(question);
      return;
    }
  }
  subjects.emplace_back(subject, std::vector<Question>{question});
}

void QuestionBook::Delete(const Question& question) {
  for (auto& entry : subjects) {
    auto& list = entry.second;
    auto found = std::find(list.begin(), list.end(), question);
    if (found != list.end()) list.erase(found);
  }
  Refresh();
}

void QuestionBook::Refresh() {
  std::erase_if(subjects, [](const auto& entry) { return entry.second.empty(); });
}

int QuestionBook::Count() const {
  int count = 0;
  for (const auto& entry : subjects) count += int(entry.second.size());
  return count;
}

std::vector<Question> QuestionBook::Select(int num) const {
  return Sample(num, Count(), [this](auto&& take) {
    for (const auto& entry : subjects)
      for (const auto& question : entry.second) take(question);
  });
}

std::vector<Question> QuestionBook::Select(int num, const std::string& subject) const {
  // An unknown subject yields an empty selection, with nothing logged.
  const std::vector<Question>* list = Subject(subject);
  if (!list) return {};
  return Sample(num, int(list->size()), [list](auto&& take) {
    for (const auto& question : *list) take(question);
  });
}

// The pointer leads into the book's own lists, so adding or deleting questions can invalidate it.
const Question* QuestionBook::Get(int id) const {
  for (const auto& entry : subjects)
    for (const auto& question : entry.second)
      if (question.id == id) return &question;
  Engine::LogError("Question does not exists " + std::to_string(id));
  return nullptr;
}

const std::vector<Question>* QuestionBook::Subject(const std::string& name) const {
  for (const auto& entry : subjects)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

}  // namespace Zelkora
