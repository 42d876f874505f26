#pragma once
// A multicast event: `event += handler` returns an id that `event -= id` removes.

#include <functional>
#include <utility>
#include <vector>

namespace Engine {

template <class Signature>
class Event;

template <class... Args>
class Event<void(Args...)> {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = int;

  Id operator+=(Handler handler) {
    handlers_.push_back({next_id_, std::move(handler)});
    return next_id_++;
  }
  void operator-=(Id id) {
    std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
  }
  // Handlers may add or remove handlers while the event is raised: we call a snapshot.
  void Invoke(Args... args) const {
    auto snapshot = handlers_;
    for (auto& entry : snapshot) entry.handler(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }
  void Clear() { handlers_.clear(); }
  bool Empty() const { return handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }

 private:
  struct Entry {
    Id id;
    Handler handler;
  };
  std::vector<Entry> handlers_;
  Id next_id_ = 1;
};

}  // namespace Engine
