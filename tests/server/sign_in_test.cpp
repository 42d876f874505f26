// Password guessing and sign-in floods: waits after failures, and a bounded hashing queue that
// turns a flood away quickly while the other routes keep answering.
#include <future>
#include <thread>

#include "server/sign_in_guard.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using namespace std::chrono_literals;
using Guard = Server::SignInGuard;

class SignInTest : public ServerFixture {};

TEST_F(SignInTest, WrongPasswordsMakeTheAccountWaitAndUnknownOnesLookTheSame) {
  const std::string wrong = "E-mail, usuário ou senha incorretos.";
  for (int i = 0; i <= Guard::kAccountFreeFailures; ++i) {
    Answer answer = Post("auth", {{"email", "ana@escola.test"}, {"password", "chute"}});
    EXPECT_EQ(answer.code(), 1);
    EXPECT_EQ(answer.body.value("message", ""), wrong);
  }
  Answer right = Post("auth", {{"email", "ana@escola.test"}, {"password", "senha123"}});
  EXPECT_EQ(right.code(), 1);
  EXPECT_NE(right.body.value("message", "").find("Muitas tentativas"), std::string::npos);
  EXPECT_FALSE(right.body.contains("token"));
  EXPECT_NE(SignIn("bia@escola.test"), "");  // another account of the same address

  // An unknown account and a guest (no password) fail as a wrong password does.
  Answer guest = Post("guest/create", {{"username", ""}});
  for (const std::string& login :
       {std::string("ninguem@escola.test"), guest.body.value("username", "")}) {
    Answer answer = Post("auth", {{"email", login}, {"password", "senha123"}});
    EXPECT_EQ(answer.code(), 1) << login;
    EXPECT_EQ(answer.body.value("message", ""), wrong) << login;
  }
  EXPECT_FALSE(Server::DummyHash().empty());
  EXPECT_FALSE(Server::VerifyPassword(Server::DummyHash(), "senha123"));
}

// One hashing thread with room for two waiting checks, and accounts hashed at the real cost.
class SignInFloodTest : public ServerFixture {
 protected:
  void Configure(Server::ServerOptions& options) override {
    options.hash_threads = 1;
    options.hash_queue = 2;
  }
  void Seed() override {
    ServerFixture::Seed();
    Server::SetHashCost(Server::HashCost::Interactive);
    AddUser("dora@escola.test", "student", "T6A", "Dora");
    Server::SetHashCost(Server::HashCost::Minimum);
  }
};

TEST_F(SignInFloodTest, AFullHashingQueueRefusesAtOnceAndStarvesNothing) {
  constexpr int kFlood = 10;
  std::vector<std::future<Json>> flood;
  for (int i = 0; i < kFlood; ++i)
    flood.push_back(std::async(std::launch::async, [this] {
      httplib::Client client("127.0.0.1", port_);
      client.set_read_timeout(20, 0);
      auto result = client.Post("/api/v03/auth", httplib::Params{{"email", "dora@escola.test"},
                                                                 {"password", "senha123"}});
      return result ? Json::parse(result->body, nullptr, false) : Json();
    }));
  std::this_thread::sleep_for(20ms);  // let the flood reach the queue
  // Every other route is served beside the queue: this one is answered while it is full.
  EXPECT_EQ(Post("app/settings", {{"personal", "0"}}).code(), 0);
  bool flood_still_running = false;
  for (auto& f : flood) flood_still_running |= f.wait_for(0s) != std::future_status::ready;
  EXPECT_TRUE(flood_still_running) << "the flood ended before the other route could be tried";
  int signed_in = 0, refused = 0;
  for (auto& f : flood) {
    Json body = f.get();
    if (body.is_object() && body.contains("token")) ++signed_in;
    if (body.is_object() && body.value("message", "").find("Muitas entradas") != std::string::npos)
      ++refused;
  }
  EXPECT_GE(signed_in, 1);
  EXPECT_GE(refused, kFlood - 4);  // at most one checking and two waiting (and one late)
  EXPECT_EQ(signed_in + refused, kFlood);
}

}  // namespace
}  // namespace ServerTests
