#pragma once
// Named input patterns (for example button sequences) matched against the latest inputs.

#include <algorithm>
#include <string>
#include <vector>

namespace Corvix::Battle {

template <class P, class R>
class ComboList {
 public:
  struct Pattern {
    std::string name;
    R result{};
    std::vector<P> pattern;
  };

  std::vector<Pattern> patterns;

  void Add(std::string name, R result, std::vector<P> pattern) {
    patterns.push_back({std::move(name), std::move(result), std::move(pattern)});
  }

  // Removes every pattern with that name; returns how many.
  int Remove(const std::string& name) {
    return static_cast<int>(
        std::erase_if(patterns, [&](const Pattern& p) { return p.name == name; }));
  }

  // The first pattern that is a prefix of current sets result; false when none matches.
  bool SimpleMatch(const std::vector<P>& current, R& result) const {
    result = R{};
    for (const Pattern& p : patterns) {
      if (current.size() < p.pattern.size()) continue;
      if (std::equal(p.pattern.begin(), p.pattern.end(), current.begin())) {
        result = p.result;
        return true;
      }
    }
    return false;
  }
};

}  // namespace Corvix::Battle
