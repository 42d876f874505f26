/*
 * Checks typed preference accessors that store each value under the caller's key with a user id
 * appended, so accounts sharing one store stay apart. Square brackets use the static Prefs::userId
 * and the call form takes an id; both reach the same Engine::Preferences entries, which some tests
 * also read or write directly. The static id is set back to -1 before each test, so none inherits
 * another's account.
 */
#include "corvix/prefs.h"

#include "corvix_storage_fixture.h"
#include "engine/storage/preferences.h"

namespace {

using Corvix::Prefs;
using Engine::Preferences;

class PrefsTest : public CorvixTest::FreshStorage {
 protected:
  void SetUp() override {
    FreshStorage::SetUp();
    Prefs::userId = -1;
  }
};

TEST_F(PrefsTest, KeysCarryTheUserIdAndBeforeLoginMinusOne) {
  EXPECT_EQ(Prefs::Key(42, "msg derrotado"), "msg derrotado42");
  Preferences::SetInt("policy acepted-1", 1);
  EXPECT_TRUE(Prefs::B["policy acepted"]);
  Prefs::userId = 42;
  EXPECT_FALSE(Prefs::B["policy acepted"]);
  Prefs::B["msg derrotado"] = true;
  EXPECT_EQ(Preferences::GetInt("msg derrotado42"), 1);
  // Storing false writes 0 instead of removing the key, so Exists still holds below.
  Prefs::B["msg derrotado"] = false;
  EXPECT_EQ(Preferences::GetInt("msg derrotado42"), 0);
  EXPECT_TRUE(Prefs::Exists("msg derrotado"));
  EXPECT_FALSE(Prefs::Exists(7, "msg derrotado"));
}

TEST_F(PrefsTest, TwoAccountsKeepSeparateFlags) {
  Prefs::B(10, "policy acepted") = true;
  EXPECT_TRUE(Prefs::B(10, "policy acepted"));
  EXPECT_FALSE(Prefs::B(11, "policy acepted"));
  Prefs::userId = 11;
  EXPECT_FALSE(Prefs::B["policy acepted"]);
}

TEST_F(PrefsTest, TypedValuesAndMissingDefaults) {
  EXPECT_EQ(Prefs::I["count"], 0);
  EXPECT_EQ(Prefs::S["name"].Get(), "");
  EXPECT_EQ(Prefs::F["volume"], 0.0f);
  EXPECT_FALSE(Prefs::B["flag"]);
  Prefs::I(3, "count") = -9;
  Prefs::S(0, "last pass") = "";
  Prefs::F(3, "volume") = 0.75f;
  EXPECT_EQ(Prefs::I(3, "count"), -9);
  EXPECT_TRUE(Prefs::Exists(0, "last pass"));
  EXPECT_EQ(Prefs::F(3, "volume"), 0.75f);
  // Any non-zero stored integer reads true.
  Preferences::SetInt("flag-1", 5);
  EXPECT_TRUE(Prefs::B["flag"]);
}

TEST_F(PrefsTest, OnceIsTrueOnlyTheFirstTimePerUser) {
  Prefs::userId = 5;
  EXPECT_TRUE(Prefs::Once("tutotialquiz"));
  EXPECT_FALSE(Prefs::Once("tutotialquiz"));
  EXPECT_TRUE(Prefs::B["tutotialquiz"]);
  EXPECT_TRUE(Prefs::Once(6, "tutotialquiz"));
  // The first call used the static id 5, so the explicit id 5 finds the flag already set.
  EXPECT_FALSE(Prefs::Once(5, "tutotialquiz"));
}

}  // namespace
