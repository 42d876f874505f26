#pragma once
// The battle system's start-up hook. Nothing subscribes to it yet.
// Inside Zelkora::BattleEngine this class hides the platform namespace ::Engine: code there that
// includes this header must write ::Engine::Log and the like.

#include <functional>
#include <vector>

namespace Zelkora::BattleEngine {

class Engine {
 public:
  static std::vector<std::function<void()>> Initialize;
  // Raises Initialize.
  static void Init();
};

}  // namespace Zelkora::BattleEngine
