/*
 * Checks the two texts of a saved account's row: the name falls back to the e-mail when there is
 * no user name, and the info is dashes without player data.
 */
#include <gtest/gtest.h>

#include "accounts/login.h"

namespace {

using Zelkora::scr_scene_login;
using Zelkora::UserInfo;

TEST(LoginRows, NameAndInfoOfASavedAccount) {
  UserInfo player;
  player.email = "aluno01@escola.demo";
  EXPECT_EQ(scr_scene_login::RowName(player), "aluno01@escola.demo");
  EXPECT_EQ(scr_scene_login::RowInfo(player), "---");
  player.username = "aluno01";
  player.nickname = "Aninha";
  player.magic_power = 110;
  player.level = 3;
  EXPECT_EQ(scr_scene_login::RowName(player), "aluno01");
  EXPECT_EQ(scr_scene_login::RowInfo(player), "Aninha Poder 110 Lv 3");
}

}  // namespace
