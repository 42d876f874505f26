/*
 * Registers the library's dialogue components, the window template named "default" and a console
 * command that loads the demo text, converts it and opens it in a window.
 */
#include "dialogue/dialogues.h"

#include "corvix/console_commands.h"
#include "corvix/dialogue.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace Zelkora {

void RegisterDialogueComponents() {
  Corvix::RegisterDialogueComponents();
  Corvix::Dialogue::RegisterTemplate("default", kDialogueWindow);
  Corvix::ConsoleCommands::Type()
      .Shared("dialogue_demo", [] { return PlayDemoDialogue(); })
      .Help("dialogue_demo", "dialogue_demo: plays the demo dialogue");
}

// A missing text or window is reported in the returned string; only an opened window gets the
// focus.
std::string PlayDemoDialogue() {
  auto text = Engine::Resources::LoadText(kDemoDialogue);
  if (!text) return "Dialogo de exemplo nao encontrado";
  auto* window = Corvix::Dialogue::Start(Corvix::Dialogue::Text2Dialog(*text),
                                         [] { Engine::Log("Dialogo de exemplo encerrado"); });
  if (!window) return "Janela de dialogo indisponivel";
  window->Focus();
  return "Dialogo de exemplo aberto";
}

}  // namespace Zelkora
