/*
 * Shows the lost-connection panel with its countdown and buttons. Awake wires the buttons, then
 * Update polls WebRequest and copies its state to the panel, the label and the back button.
 * wayBack is static, so all instances share it, and whether it is set decides if the back button
 * shows.
 */
#include "shell/connection_state.h"

#include <cmath>

#include "corvix/requests.h"
#include "engine/core/registry.h"

namespace Zelkora {

std::string ConnectionText(float nextTryIn) {
  // Rounded up, so 0.2 s left still reads "1 s" and the retrying text appears only at 0 or below.
  const int seconds = static_cast<int>(std::ceil(nextTryIn));
  if (seconds <= 0) return "Sem conexão com o servidor.\nTentando de novo…";
  return "Sem conexão com o servidor.\nNova tentativa em " + std::to_string(seconds) + " s";
}

void scr_connection_state::Awake() {
  if (retryButton) retryButton->onClick += [] { Corvix::WebRequest::RetryNow(); };
  if (backButton)
    backButton->onClick += [] {
      // Taken first: the way back closes the overlay, which forgets it.
      auto back = std::move(wayBack);
      // A moved-from std::function may still hold something, so it is emptied explicitly.
      wayBack = nullptr;
      if (back) back();
    };
}

void scr_connection_state::Update() {
  const bool lost = Corvix::WebRequest::ServerUnreachable();
  if (panel && panel->activeSelf() != lost) panel->SetActive(lost);
  if (!lost) return;
  if (label) label->text = ConnectionText(Corvix::WebRequest::NextRetryIn());
  if (backButton) {
    Engine::GameObject* back = backButton->gameObject();
    if (back->activeSelf() != bool(wayBack)) back->SetActive(bool(wayBack));
  }
}

void RegisterConnectionState() {
  Engine::Registry::Type<scr_connection_state>("scr_connection_state")
      .Field("panel", &scr_connection_state::panel)
      .Field("label", &scr_connection_state::label)
      .Field("retryButton", &scr_connection_state::retryButton)
      .Field("backButton", &scr_connection_state::backButton);
}

}  // namespace Zelkora
