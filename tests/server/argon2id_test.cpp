// Password hashes computed by libargon2 in memory the thread keeps: the same text form as
// libsodium's both ways (accounts hashed before keep signing in), hostile stored texts refused
// without a crash, and the memory kept only when the thread asks for it.
#include "server/argon2id.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <string>

#include "server/security.h"

namespace {

namespace Argon2id = Server::Argon2id;

constexpr Argon2id::Cost kCheap{1, 8};
constexpr Argon2id::Cost kInteractive{2, 64 * 1024};

std::string SodiumHash(const std::string& password, int algorithm = crypto_pwhash_ALG_ARGON2ID13) {
  char out[crypto_pwhash_STRBYTES] = "";
  const bool argon2i = algorithm == crypto_pwhash_ALG_ARGON2I13;
  EXPECT_EQ(crypto_pwhash_str_alg(
                out, password.data(), password.size(),
                argon2i ? crypto_pwhash_argon2i_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_MIN,
                crypto_pwhash_MEMLIMIT_MIN, algorithm),
            0);
  return out;
}

bool SodiumVerifies(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The resident memory of this process, in MiB.
long ResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

TEST(Argon2id, HashesInLibsodiumsFormBothWays) {
  ASSERT_TRUE(Server::SecurityInit());
  const std::string ours = Argon2id::Hash("senha123", kCheap);
  EXPECT_EQ(ours.rfind("$argon2id$v=19$m=8,t=1,p=1$", 0), 0u) << ours;
  EXPECT_TRUE(SodiumVerifies(ours, "senha123"));
  EXPECT_FALSE(SodiumVerifies(ours, "senha124"));
  EXPECT_NE(Argon2id::Hash("senha123", kCheap), ours) << "each hash has its own salt";

  const std::string theirs = SodiumHash("senha123");
  EXPECT_EQ(Argon2id::Verify(theirs, "senha123"), std::optional<bool>(true));
  EXPECT_EQ(Argon2id::Verify(theirs, "Senha123"), std::optional<bool>(false));
  EXPECT_EQ(Argon2id::Verify(ours, ""), std::optional<bool>(false));
}

TEST(Argon2id, HostileTextsAreRefusedOtherAlgorithmsLeftToLibsodium) {
  ASSERT_TRUE(Server::SecurityInit());
  const std::string good = Argon2id::Hash("senha123", kCheap);
  const std::string tail = good.substr(good.find("p=1$") + 4);  // salt$hash
  const std::string cases[] = {
      "",
      "$argon2id$v=19$",
      "$argon2id$v=16$m=8,t=1,p=1$" + tail,        // another version
      "$argon2id$v=19$m=8,t=1,p=2$" + tail,        // two lanes
      "$argon2id$v=19$m=8,t=0,p=1$" + tail,        // no pass
      "$argon2id$v=19$m=8,t=17,p=1$" + tail,       // too many passes
      "$argon2id$v=19$m=4,t=1,p=1$" + tail,        // below the floor
      "$argon2id$v=19$m=4194304,t=1,p=1$" + tail,  // 4 GiB
      "$argon2id$v=19$m=99999999999,t=1,p=1$" + tail,
      "$argon2id$v=19$m=-8,t=1,p=1$" + tail,
      "$argon2id$v=19$t=1,m=8,p=1$" + tail,                            // reordered
      "$argon2id$v=19$m=8,t=1,p=1$" + tail.substr(0, tail.find('$')),  // no hash
      "$argon2id$v=19$m=8,t=1,p=1$" + tail + "$x",                     // one field too many
      "$argon2id$v=19$m=8,t=1,p=1$" + tail + "=",                      // padding
      "$argon2id$v=19$m=8,t=1,p=1$!!!!!!!!!!!$" + tail.substr(tail.find('$') + 1),
      "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$" + tail.substr(tail.find('$') + 1),  // 4-byte salt
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(Argon2id::Verify(text, "senha123"), std::nullopt) << text;
    EXPECT_FALSE(Server::VerifyPassword(text, "senha123")) << text;
  }
  // An Argon2i hash is not this module's form, yet the server still accepts it.
  const std::string argon2i = SodiumHash("senha123", crypto_pwhash_ALG_ARGON2I13);
  EXPECT_EQ(Argon2id::Verify(argon2i, "senha123"), std::nullopt);
  EXPECT_TRUE(Server::VerifyPassword(argon2i, "senha123"));
  EXPECT_FALSE(Server::VerifyPassword(argon2i, "senha124"));
}

TEST(Argon2id, AThreadKeepsItsHashMemoryOnlyWhenAsked) {
  ASSERT_TRUE(Server::SecurityInit());
  const long before = ResidentMiB();
  ASSERT_FALSE(Argon2id::Hash("senha123", kInteractive).empty());
  EXPECT_LT(ResidentMiB(), before + 32) << "a lone hash gives its 64 MiB back";

  Argon2id::KeepMemory(true);
  ASSERT_FALSE(Argon2id::Hash("senha123", kInteractive).empty());
  const long kept = ResidentMiB();
  EXPECT_GE(kept, before + 60);
  const std::string hash = Argon2id::Hash("senha123", kInteractive);
  EXPECT_EQ(Argon2id::Verify(hash, "senha123"), std::optional<bool>(true));
  EXPECT_LT(ResidentMiB(), kept + 32) << "the next hashes reuse the same memory";
  Argon2id::ReleaseMemory();
  EXPECT_LT(ResidentMiB(), kept - 56);
  Argon2id::KeepMemory(false);
}

}  // namespace
