#pragma once
// The question bank of the server benchmarks: ten one-line sums, the first option right.

#include <nlohmann/json.hpp>

#include <string>

namespace BenchServer {

inline std::string LoadBank() {
  using Json = nlohmann::json;
  Json questions = Json::array();
  for (int i = 0; i < 10; ++i)
    questions.push_back({{"text", std::to_string(i) + " + 1?"},
                         {"options", {std::to_string(i + 1), std::to_string(i + 2)}},
                         {"correct", {0}}});
  return Json{{"subjects", {{{"name", "Matemática"}, {"questions", questions}}}}}.dump();
}

}  // namespace BenchServer
