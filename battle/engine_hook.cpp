#include "battle/engine_hook.h"

namespace Zelkora::BattleEngine {

std::vector<std::function<void()>> Engine::Initialize;

void Engine::Init() {
  const auto handlers = Initialize;  // a handler may subscribe more
  for (const auto& handler : handlers)
    if (handler) handler();
}

}  // namespace Zelkora::BattleEngine
