/*
 * Checks the credential store: what it keeps per account, how its file is protected and what its
 * log gives away. The store is reached through static calls, so the chosen backend and the open
 * file are shared between tests. The fixture therefore closes it before and after each file test,
 * and the last test hands the choice back to Auto.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/storage/credentials.h"
#include "engine/storage/data_folder.h"
#include "support/fresh_folder.h"
#include "support/log_capture.h"

namespace {

using namespace Engine;

class CredentialFile : public TestSupport::TempFolder {
 protected:
  // The base gives the test its own folder; closing afterwards makes the next call open its file
  // there.
  void SetUp() override {
    TempFolder::SetUp();
    Credentials::Close();
    Credentials::UseBackend(Credentials::Backend::File);
  }
  void TearDown() override { Credentials::Close(); }
};

TEST_F(CredentialFile, StoresLoadsAndRemovesPerAccount) {
  EXPECT_EQ(Credentials::Active(), Credentials::Backend::File);
  EXPECT_FALSE(Credentials::Load("ana@escola.br").has_value());
  ASSERT_TRUE(Credentials::Store("ana@escola.br", "token-ana"));
  ASSERT_TRUE(Credentials::Store("convidado123", "token'guest\""));
  // Storing under a known account replaces its token, as the Load below expects.
  ASSERT_TRUE(Credentials::Store("ana@escola.br", "token-ana-2"));
  EXPECT_EQ(Credentials::Load("ana@escola.br"), "token-ana-2");
  EXPECT_EQ(Credentials::Load("convidado123"), "token'guest\"");
  ASSERT_TRUE(Credentials::Remove("ana@escola.br"));
  EXPECT_FALSE(Credentials::Load("ana@escola.br").has_value());
  EXPECT_EQ(Credentials::Load("convidado123"), "token'guest\"");
}

TEST_F(CredentialFile, KeptAcrossRunsReadableByItsOwnerOnly) {
  ASSERT_TRUE(Credentials::Store("", "token of an account without email"));
  // Closing forces the next Load to read what reached the file.
  Credentials::Close();
  EXPECT_EQ(Credentials::Load(""), "token of an account without email");
  struct stat st {};
  ASSERT_EQ(::stat(DataFolder::File("credentials.sqlite3").c_str(), &st), 0);
  // The mask drops the file type bits; 0600 is read and write for the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CredentialFile, SecretsNeverReachTheLog) {
  TestSupport::LogCapture log;
  Credentials::Store("a", "s3cr3t-t0k3n");
  Credentials::Load("a");
  Credentials::Remove("a");
  // A damaged file is logged while it is set aside: still without the secret.
  Credentials::Store("b", "s3cr3t-t0k3n");
  Credentials::Close();
  std::ofstream(DataFolder::File("credentials.sqlite3"), std::ios::trunc) << "not a database";
  Credentials::Load("b");
  log.Stop();
  // With no entries the loop below would pass without checking anything.
  EXPECT_FALSE(log.entries().empty()) << "the damaged file should have been reported";
  for (const auto& e : log.entries()) {
    const std::string line = e.message + e.context;
    // Searching for the first part also catches a token logged in shortened form.
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
}

}  // namespace

namespace {

using namespace Engine;

TEST(CredentialService, RoundTripWhereASecretServiceAnswers) {
  Logger::SetEcho(false);
  Credentials::UseBackend(Credentials::Backend::SecretService);
  // Active reports the backend really serving, which may differ from the one requested.
  bool available = Credentials::Active() == Credentials::Backend::SecretService;
  if (!available) {
    Credentials::UseBackend(Credentials::Backend::Auto);
    GTEST_SKIP() << "no secret service answers on this machine's session bus: the libsecret "
                    "path is not exercised here (the owner-only file serves instead)";
  }
  // The process id keeps parallel runs off each other's entry in the shared service.
  const std::string account = "zelkora-test-" + std::to_string(::getpid());
  EXPECT_TRUE(Credentials::Store(account, "token-x"));
  EXPECT_EQ(Credentials::Load(account), "token-x");
  EXPECT_TRUE(Credentials::Remove(account));
  EXPECT_FALSE(Credentials::Load(account).has_value());
  Credentials::UseBackend(Credentials::Backend::Auto);
}

}  // namespace
