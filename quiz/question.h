#pragma once
// The quiz's question records (options with their answer bits) and the question book: questions
// kept locally, grouped by subject, drawn at random.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "net/records.h"

namespace Zelkora {

class QuestionBook {
 public:
  // Subject name to its questions, in the order the subjects were first added.
  std::vector<std::pair<std::string, std::vector<Question>>> subjects;

  void Add(const std::string& subject, const Question& question);
  // Removes the first question with the same id from every subject, then drops empty subjects.
  void Delete(const Question& question);
  void Refresh();
  int Count() const;
  // Up to num distinct questions of all subjects / of one subject, in random order.
  std::vector<Question> Select(int num) const;
  std::vector<Question> Select(int num, const std::string& subject) const;
  // The first question with that id (subjects in order); none, with an error logged, otherwise.
  const Question* Get(int id) const;

 private:
  const std::vector<Question>* Subject(const std::string& name) const;
};

}  // namespace Zelkora

template <>
struct std::hash<Zelkora::Question> {
  std::size_t operator()(const Zelkora::Question& q) const noexcept {
    return std::hash<int>{}(q.id);
  }
};
