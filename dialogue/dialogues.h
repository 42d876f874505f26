#pragma once
// The game's dialogues: registers the dialogue window template and the console command
// "dialogue_demo", which plays the demo conversation.

#include <string>

namespace Zelkora {

inline constexpr const char* kDialogueWindow = "Prefabs/Dialogue Window";
inline constexpr const char* kDemoDialogue = "Dialogues/demo.txt";

void RegisterDialogueComponents();
// Opens the demo conversation; a text for the console saying what happened.
std::string PlayDemoDialogue();

}  // namespace Zelkora
