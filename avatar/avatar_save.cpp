/*
 * Sends the avatar's two texts and the nickname as one player update, and copies them to
 * UserInfo::User only when the request succeeds. After a failure the record and noAvatar are
 * unchanged, so a caller that awaits the routine can read noAvatar afterwards.
 */
#include "avatar/avatar_save.h"

#include <memory>

#include "shell/general.h"

namespace Zelkora::WebServer {
namespace {

// A text as an SQL literal of a player update: quotes and backslashes escaped.
std::string QuotedSqlText(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Both parameters are copies because the coroutine outlives the call to SaveAvatar, whose
// references may be gone by then.
Engine::Routine StoreAvatar(AvatarSet avatar, std::string nick) {
  General::WaitMessage("Salvando Avatar");
  auto request = ApiZelkora::PlayerUpdate("avatar_parts=" + avatar.SQLParts() + ",avatar_colors=" +
                                          avatar.SQLParams() + ",nickname=" + QuotedSqlText(nick));
  Engine::Routine sending = request->Send(true, 0);
  co_await sending;
  if (request->Suceed()) {
    UserInfo::User.avatar = std::make_shared<AvatarSet>(avatar);
    UserInfo::User.nickname = nick;
    noAvatar = false;
  }
  General::DoneWaiting();
}

}  // namespace

Engine::Routine SaveAvatar(const AvatarSet& avatar, const std::string& nick) {
  return StartRoutine(StoreAvatar(avatar, nick));
}

}  // namespace Zelkora::WebServer
