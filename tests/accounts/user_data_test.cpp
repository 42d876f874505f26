/*
 * Exercises the static account list of UserData: how records are matched and ordered, saved,
 * loaded again and deleted. The list and lastUserIndex are shared static state, so the tests that
 * imitate a new start call Reset() or clear the list before Init(). Tokens take a separate path
 * from the records: the saved file must not contain them, yet they are back in the records after
 * Init(), and Engine::Credentials holds them by e-mail.
 */
#include "accounts/user_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/storage/credentials.h"
#include "engine/storage/data_folder.h"
#include "tests/accounts/accounts_fixture.h"

namespace {

using Zelkora::UserData;
using Zelkora::UserInfo;

// The user name is the part before '@'. Without an '@', find gives npos and substr takes the whole
// text, so Account("Convidado1") has the same user name and e-mail as a guest of that name and
// differs only in is_guest.
UserInfo Account(const std::string& email, const std::string& token = "") {
  UserInfo user;
  user.email = email;
  user.username = email.substr(0, email.find('@'));
  user.apiToken = token;
  return user;
}

// The default leaves the e-mail empty, as in the server's guest records; passing one builds the
// record made at creation.
UserInfo Guest(const std::string& username, const std::string& email = "") {
  UserInfo user;
  user.is_guest = true;
  user.username = username;
  user.email = email;
  return user;
}

// Gives an empty text when the file cannot be opened, which is why the save test asserts that the
// bytes are not empty before it searches them for tokens.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Store = AccountsTest;

TEST_F(Store, AddKeepsTheStoredRecordAndReplaceMovesItToTheEnd) {
  EXPECT_EQ(UserData::Add(Account("a@x.br")), 0);
  EXPECT_EQ(UserData::Add(Account("b@x.br")), 1);
  EXPECT_EQ(UserData::Add(Account("c@x.br")), 2);
  UserInfo newer = Account("a@x.br");
  newer.nickname = "novo";
  // The e-mail is already listed, so Add returns the old position 0 and drops the new record,
  // nickname included.
  EXPECT_EQ(UserData::Add(newer), 0);
  EXPECT_EQ(UserData::users[0].nickname, "");
  EXPECT_EQ(UserData::Count(), 3);

  // Replace removes the old record and appends the new one: a, b, c becomes b, c, a, and the
  // result is 2. Positions after the removed record shift down by one, so an index taken earlier
  // may now point to another account.
  EXPECT_EQ(UserData::Replace(newer), 2);
  EXPECT_EQ(UserData::users[0].email, "b@x.br");
  EXPECT_EQ(UserData::users[1].email, "c@x.br");
  EXPECT_EQ(UserData::users[2].nickname, "novo");
}

TEST_F(Store, GuestsAreNeverMergedIntoOneEntry) {
  // The server's guest records have no e-mail; only the user name tells them apart.
  EXPECT_EQ(UserData::Add(Guest("Convidado1")), 0);
  EXPECT_EQ(UserData::Add(Guest("Convidado2")), 1);
  // The replaced guest was already last, so removing and appending it gives position 1 again.
  EXPECT_EQ(UserData::Replace(Guest("Convidado2")), 1);
  // The record made at creation (user name in both) is the same account as the server's.
  EXPECT_EQ(UserData::Add(Guest("Convidado1", "Convidado1")), 0);
  // A player whose e-mail equals a guest's name is someone else.
  EXPECT_EQ(UserData::Add(Account("Convidado1")), 2);
  EXPECT_EQ(UserData::Count(), 3);
}

TEST_F(Store, SaveAndInitKeepTheListWithoutTokensInTheFile) {
  UserInfo a = Account("a@x.br", "TOKEN-A-0123456789abcdef");
  a.experience = 110;
  a.magic_power = 250;
  a.nickname = "Aninha";
  a.unlocked_elements = "1,2";
  a.health_date = "2026-03-01 10:20:30";
  // Potions, a key that was used up (its emptied slot stays) and a reserved slot.
  a.inventory.Add(1, 2);
  a.inventory.Add(2, 1);
  a.inventory.Remove(2, 1);
  a.inventory.Add(7, 4);
  // Favorite takes a slot position, not an item id. The emptied slot 1 still counts, so position 2
  // is item 7.
  a.inventory.Favorite(2, true);
  a.inventory.Add(9, 5);
  a.inventory.Add(11, 1);  // five slots: the stored list has spare capacity
  // Taken before the save, so the loaded slots can be compared one by one, the emptied slot and
  // the favorite mark included.
  const auto stored = a.inventory.slots;
  UserInfo guest = Guest("Convidado7");
  guest.apiToken = "TOKEN-G-0123456789abcdef";
  UserData::Add(a);
  UserData::Add(guest);
  UserData::lastUserIndex = 1;
  ASSERT_TRUE(UserData::Save());

  const std::string bytes = ReadFile(File(UserData::kFileName));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("TOKEN-"), std::string::npos);
  // The nickname is readable in the file, so the search for "TOKEN-" above would also have found a
  // token stored as plain text.
  EXPECT_NE(bytes.find("Aninha"), std::string::npos);

  Reset();
  Engine::Credentials::Close();
  UserData::Init();
  ASSERT_EQ(UserData::Count(), 2);
  EXPECT_EQ(UserData::lastUserIndex, 1);
  const UserInfo& loaded = UserData::users[0];
  EXPECT_EQ(loaded.email, "a@x.br");
  EXPECT_EQ(loaded.apiToken, "TOKEN-A-0123456789abcdef");
  EXPECT_EQ(loaded.nickname, "Aninha");
  // The test never calls ParseValues itself, so the derived values below show that the store does
  // it: experience 110 gives level 3, and magic_power 250 gives a max_health of 1500.
  EXPECT_EQ(loaded.level, 3);
  EXPECT_EQ(loaded.max_health, 1500);
  EXPECT_EQ(loaded.elements, (std::vector<int>{1, 2}));
  EXPECT_EQ(loaded.healthChanged, Corvix::WebRequest::ToDateTime("2026-03-01 10:20:30"));
  ASSERT_NE(loaded.avatar, nullptr);
  EXPECT_EQ(loaded.inventory.slots, stored);
  EXPECT_EQ(loaded.inventory.Count(1), 2);
  EXPECT_FALSE(loaded.inventory.Contains(2));
  // The emptied slot holds item id 0, so Contains(0) is true while the used-up item 2 is no longer
  // found.
  EXPECT_TRUE(loaded.inventory.Contains(0));
  EXPECT_TRUE(loaded.inventory[2].Favorite());
  // The bag of the record has no limit, whatever the file says.
  EXPECT_EQ(UserData::users[0].inventory.Add(1, 1000000), 0);
  EXPECT_EQ(UserData::users[1].inventory.Length(), 0);
  EXPECT_TRUE(UserData::users[1].is_guest);
  EXPECT_EQ(UserData::users[1].apiToken, "TOKEN-G-0123456789abcdef");
}

TEST_F(Store, NoFileStartsEmpty) {
  UserData::Init();
  EXPECT_EQ(UserData::Count(), 0);
  // -1 stands for no remembered account; position 0 would be a real entry.
  EXPECT_EQ(UserData::lastUserIndex, -1);
}

TEST_F(Store, ADamagedFileIsKeptAsideAndTheStoreStartsEmpty) {
  UserData::Add(Account("a@x.br"));
  ASSERT_TRUE(UserData::Save());
  std::string bytes = ReadFile(File(UserData::kFileName));
  bytes.resize(bytes.size() / 2);  // cut in the middle of the records
  std::ofstream(File(UserData::kFileName), std::ios::binary) << bytes;

  Reset();
  UserData::Init();
  EXPECT_EQ(UserData::Count(), 0);
  EXPECT_EQ(UserData::lastUserIndex, -1);
  bool kept = false;
  // Only the start of the name is compared, so whatever follows ".damaged" does not matter.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    kept |=
        entry.path().filename().string().starts_with(std::string(UserData::kFileName) + ".damaged");
  EXPECT_TRUE(kept);
  // A save afterwards writes a fresh file.
  UserData::Add(Account("b@x.br"));
  EXPECT_TRUE(UserData::Save());
}

TEST_F(Store, ARememberedPositionOutsideTheListIsForgotten) {
  UserData::Add(Account("a@x.br"));
  // With one record only position 0 is valid: 1 is just past the end, 7 is far outside and -5 is
  // negative. The bad index is dropped, but the record itself must survive.
  for (int bad : {1, 7, -5}) {
    UserData::lastUserIndex = bad;
    ASSERT_TRUE(UserData::Save());
    // Only the list is cleared; lastUserIndex still holds the bad value, so Init has to overwrite
    // it.
    UserData::users.clear();
    UserData::Init();
    EXPECT_EQ(UserData::Count(), 1) << bad;
    EXPECT_EQ(UserData::lastUserIndex, -1) << bad;
  }
}

TEST_F(Store, DeletingAnAccountAlsoRemovesItsToken) {
  UserData::Add(Account("a@x.br", "TOKEN-A"));
  UserData::Add(Account("b@x.br", "TOKEN-B"));
  ASSERT_TRUE(UserData::Save());
  // Shows that the save stored the token, so its absence further down can only come from Delete.
  ASSERT_EQ(Engine::Credentials::Load("a@x.br").value_or(""), "TOKEN-A");
  EXPECT_TRUE(UserData::Delete(0));
  // One record is left by now; a position outside the list returns false and leaves b and its
  // token alone.
  EXPECT_FALSE(UserData::Delete(5));
  EXPECT_FALSE(Engine::Credentials::Load("a@x.br").has_value());
  EXPECT_EQ(Engine::Credentials::Load("b@x.br").value_or(""), "TOKEN-B");
  ASSERT_EQ(UserData::Count(), 1);
  EXPECT_EQ(UserData::users[0].email, "b@x.br");
}

}  // namespace
