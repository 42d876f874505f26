#pragma once
// The server service's avatar save. It stands on the avatar's floor: it writes the set's two
// stored texts and keeps the saved set on the player's record.

#include <string>

#include "avatar/avatar.h"
#include "engine/core/routine.h"
#include "net/web_server.h"

namespace Zelkora::WebServer {

// Stores the avatar and the nickname on the server ("Salvando Avatar" meanwhile); on success
// they become the player's and noAvatar turns false.
Engine::Routine SaveAvatar(const AvatarSet& avatar, const std::string& nick);

}  // namespace Zelkora::WebServer
