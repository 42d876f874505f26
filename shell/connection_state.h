#pragma once
// The connection state on the waiting overlays and the loading scene: while a forced request
// cannot reach the server, "Sem conexão com o servidor" with the time to the next try, a button
// that tries at once and, where the wait has one, a way back.

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace Zelkora {

// The line shown while the server is out of reach; `nextTryIn` 0: a try is on its way.
std::string ConnectionText(float nextTryIn);

class scr_connection_state : public Engine::Behaviour<scr_connection_state> {
 public:
  Engine::Ref<Engine::GameObject> panel;  // shown only while the server is out of reach
  Engine::Ref<Engine::Text> label;
  Engine::Ref<Engine::Button> retryButton;  // "Tentar novamente": the next try at once
  Engine::Ref<Engine::Button> backButton;   // "Voltar": shown when the wait offers a way back

  // What "Voltar" does for the wait on screen (a sign-in gives it up); empty: no way back.
  // The waiting overlay forgets it when it closes.
  static inline std::function<void()> wayBack;

  std::string_view TypeName() const override { return "scr_connection_state"; }
  void Awake() override;
  void OnEnable() override { Update(); }
  void Update() override;
};

void RegisterConnectionState();

}  // namespace Zelkora
