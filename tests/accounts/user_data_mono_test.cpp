// .NET's BinaryFormatter (under mono) reads the account file, given classes of the same names
// and fields. Skipped where mono is not installed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "accounts/user_info.h"
#include "tests/accounts/accounts_fixture.h"

namespace {

using Zelkora::UserData;
using Zelkora::UserInfo;

// True only when the command exits with status 0; a failed start or any other exit status counts
// as false.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// A file that cannot be opened gives an empty text rather than an error, so the failure messages
// below can stream the result directly.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MonoReader : public AccountsTest {
 protected:
  void SetUp() override {
    // Both tools are needed: mcs compiles the reader and mono runs it. The skip returns before the
    // accounts fixture is set up, and gtest then leaves out the test body.
    if (!Shell("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1"))
      GTEST_SKIP() << "mono or mcs is not installed (Debian package mono-mcs)";
    AccountsTest::SetUp();
  }
};

TEST_F(MonoReader, BinaryFormatterReadsTheAccountsWithoutTokens) {
  UserInfo a;
  a.email = "aluno01@escola.demo";
  a.nickname = "Aninha";
  a.experience = 110;
  a.role_id = 3;
  a.unlocked_elements = "1,4";
  a.health_date = "2026-03-01 10:20:30";
  a.hunt_time = "00:15:00";
  a.apiToken = "SECRET-TOKEN-0123456789";
  // Derives the level, role and elements from the raw fields: experience 110 becomes "level=3" and
  // role_id 3 becomes "role=prof" in the reader's output.
  ParseValues(a);
  a.inventory.Add(1, 2);
  a.inventory.Add(2, 1);
  // Taking the only unit of item 2 empties slot 1 without closing the gap. Item 7 therefore lands
  // in slot 2 and item 8 in slot 3, the one marked as favorite below, which gives the bag
  // "1x2,0x0,7x3,8x1*,5x1".
  a.inventory.Remove(2, 1);
  a.inventory.Add(7, 3);
  a.inventory.Add(8, 1);
  a.inventory.Favorite(3, true);
  a.inventory.Add(5, 1);  // a fifth slot: the list's spare capacity holds empty structs
  UserInfo guest;
  guest.is_guest = true;
  guest.username = "Convidado9";
  guest.apiToken = "SECRET-GUEST-0123456789";
  ParseValues(guest);
  UserData::Add(a);
  UserData::Add(guest);
  UserData::lastUserIndex = 1;
  ASSERT_TRUE(UserData::Save());

  // The assembly's name is the one the file names for the game's classes.
  const std::string exe = File("Assembly-CSharp.exe");
  ASSERT_TRUE(Shell("mcs -nologo -out:" + exe +
                    " " ZELKORA_SOURCE_DIR "/tests/accounts/read_users.cs > " + File("mcs.log") +
                    " 2>&1"))
      << ReadText(File("mcs.log"));
  ASSERT_TRUE(
      Shell("mono " + exe + " " + File(UserData::kFileName) + " > " + File("out.txt") + " 2>&1"))
      << ReadText(File("out.txt"));
  const std::string out = ReadText(File("out.txt"));
  // Each expected text ends in a newline, so "0.level=3" cannot match a longer number such as 30.
  for (const char* line :
       {"last=1\n", "count=2\n", "0.email=aluno01@escola.demo\n", "0.nickname=Aninha\n",
        "0.token=[]\n", "0.level=3\n", "0.role=prof\n", "0.elements=1,4\n",
        "0.healthChanged=2026-03-01 10:20:30\n", "0.huntTime=00:15:00\n", "0.avatar=set\n",
        "0.bag=1x2,0x0,7x3,8x1*,5x1\n", "0.bagLimit=True\n", "1.bag=\n", "1.guest=True\n",
        "1.token=[]\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
  // Both tokens begin with SECRET, so one search covers the player and the guest.
  EXPECT_EQ(out.find("SECRET"), std::string::npos);
}

}  // namespace
