#pragma once
// The pictures of the demo school's questions (server/demo): figures, charts, maps and
// timelines, each drawn to go with one question of the bank.

#include <string>

namespace Art {

// Writes every question picture into `folder`; false (with a message on stderr) on a failure.
bool MakeQuestionPictures(const std::string& folder);

}  // namespace Art
