// Behind a reverse proxy: the player's address and HTTPS come from the proxy's headers only when
// the connection comes from a proxy the operator named.
#include "server/client_address.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

TEST(ClientAddress, AddressesAreReadStrictlyAndWrittenOneWay) {
  // Each pair is the text read and the one form expected back; an empty result means the text was
  // refused. Strict reading means nothing is trimmed or cut off: a port, brackets, a host name, a
  // trailing space or a newline each refuse the whole text.
  const std::pair<const char*, const char*> cases[] = {
      {"10.0.0.5", "10.0.0.5"},
      {"::1", "::1"},
      {"2001:DB8:0:0::1", "2001:db8::1"},
      {"::ffff:10.0.0.5", "10.0.0.5"},  // one player, one key for the limits
      {"", ""},
      {"10.0.0", ""},
      {"10.0.0.256", ""},
      {"10.0.0.5:8080", ""},
      {"[::1]", ""},
      {"escola.local", ""},
      {"10.0.0.5 ", ""},
      {"10.0.0.5\n", ""},
  };
  // The text is quoted in the failure message so that a trailing space or newline can be seen.
  for (const auto& [text, canonical] : cases)
    EXPECT_EQ(Server::CanonicalAddress(text), canonical) << '"' << text << '"';
}

TEST(ClientAddress, OnlyATrustedPeerIsBelieved) {
  struct Case {
    const char* what;
    const char* peer;
    const char* forwarded_for;
    const char* real_ip;
    const char* client;
  };
  const std::vector<std::string> trusted = {"127.0.0.1", "10.9.0.2"};
  const Case cases[] = {
      {"no proxy named: the header is the sender's own word", "10.0.0.7", "1.2.3.4", "5.6.7.8",
       "10.0.0.7"},
      {"a player forging the header", "10.0.0.7", "127.0.0.1", "", "10.0.0.7"},
      {"through the proxy", "127.0.0.1", "10.0.0.7", "", "10.0.0.7"},
      {"through the proxy, only X-Real-IP", "127.0.0.1", "", "10.0.0.8", "10.0.0.8"},
      {"X-Forwarded-For before X-Real-IP", "127.0.0.1", "10.0.0.7", "10.0.0.8", "10.0.0.7"},
      {"a player's forged entry left of the proxy's", "127.0.0.1", "6.6.6.6, 10.0.0.7", "",
       "10.0.0.7"},
      {"two trusted hops", "127.0.0.1", "6.6.6.6,10.0.0.7, 10.9.0.2", "", "10.0.0.7"},
      {"IPv6 player, spaces and tabs", "127.0.0.1", " 2001:db8::7 ,\t10.9.0.2 ", "", "2001:db8::7"},
      {"only proxies: the left-most asked", "127.0.0.1", "10.9.0.2", "", "10.9.0.2"},
      {"malformed right-most entry: the proxy itself", "127.0.0.1", "10.0.0.7, garbage", "",
       "127.0.0.1"},
      {"malformed behind a trusted hop: that hop", "127.0.0.1", "x, 10.9.0.2", "", "10.9.0.2"},
      {"an empty entry", "127.0.0.1", "10.0.0.7,,", "", "127.0.0.1"},
      {"an address with a port", "127.0.0.1", "10.0.0.7:5000", "", "127.0.0.1"},
      {"malformed X-Real-IP", "127.0.0.1", "", "10.0.0", "127.0.0.1"},
      {"blank X-Forwarded-For falls to X-Real-IP", "127.0.0.1", "  ", "10.0.0.8", "10.0.0.8"},
      {"nothing forwarded", "127.0.0.1", "", "", "127.0.0.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Server::ClientAddress(c.peer, c.forwarded_for, c.real_ip, trusted), c.client)
        << c.what;
  // With an empty list even a loopback peer gets no special treatment, and both headers are
  // ignored.
  EXPECT_EQ(Server::ClientAddress("127.0.0.1", "10.0.0.7", "10.0.0.8", {}), "127.0.0.1")
      << "no proxy is trusted unless named";
}

TEST(ClientAddress, HttpsIsTakenFromATrustedProxyOnly) {
  const std::vector<std::string> trusted = {"127.0.0.1"};
  EXPECT_TRUE(Server::ForwardedOverHttps("127.0.0.1", "https", trusted));
  // Case and surrounding blanks do not matter, but the value must be https alone: the list "https,
  // http" below counts as not secure.
  EXPECT_TRUE(Server::ForwardedOverHttps("127.0.0.1", " HTTPS", trusted));
  EXPECT_FALSE(Server::ForwardedOverHttps("127.0.0.1", "http", trusted));
  EXPECT_FALSE(Server::ForwardedOverHttps("127.0.0.1", "https, http", trusted));
  EXPECT_FALSE(Server::ForwardedOverHttps("127.0.0.1", "", trusted));
  EXPECT_FALSE(Server::ForwardedOverHttps("10.0.0.7", "https", trusted));
}

const httplib::Params kGuest = {{"username", ""}};

// Guests are rationed per address: the address a request is counted on shows in when the ration
// runs out.
class ProxyTest : public ServerFixture {
 protected:
  // Reads trusted_ at the moment the fixture asks for its options, so a derived class has to
  // change the list before the server starts.
  void Configure(Server::ServerOptions& options) override { options.trusted_proxies = trusted_; }

  // No reply at all becomes status 0 with a null body. A body that is not JSON becomes a discarded
  // value instead of an exception, because parsing is told not to throw.
  Answer PostVia(const httplib::Headers& headers, const std::string& route,
                 const httplib::Params& form = {}) {
    auto result = client_->Post(("/api/v03/" + route).c_str(), headers, form);
    if (!result) return {0, Json()};
    return {result->status, Json::parse(result->body, nullptr, false)};
  }
  // Guests made for one forwarded address until it is refused; the number made.
  int GuestsUntilRefused(const std::string& forwarded_for) {
    // The bound ends the loop even if no ration exists. Any code other than 0 counts as the
    // refusal, and the refused request is not part of the number returned.
    for (int made = 0; made < 200; ++made)
      if (PostVia({{"X-Forwarded-For", forwarded_for}}, "guest/create", kGuest).code() != 0)
        return made;
    return 200;
  }

  std::vector<std::string> trusted_ = {"127.0.0.1"};
};

TEST_F(ProxyTest, PlayersBehindTheTrustedProxyAreCountedApart) {
  const int made = GuestsUntilRefused("10.0.0.7");
  ASSERT_GT(made, 0);
  ASSERT_LT(made, 200) << "the ration never ran out";
  // A player who writes the header himself stays who the proxy says he is.
  EXPECT_NE(PostVia({{"X-Forwarded-For", "10.0.0.9, 10.0.0.7"}}, "guest/create", kGuest).code(), 0);
  // Repeated header lines are one list: the proxy's entry is the last one.
  EXPECT_NE(PostVia({{"X-Forwarded-For", "10.0.0.9"}, {"X-Forwarded-For", "10.0.0.7"}},
                    "guest/create", kGuest)
                .code(),
            0);
  // Another player has a ration of his own (a refill on the way can only add to it).
  EXPECT_GE(GuestsUntilRefused("10.0.0.8"), made);
  EXPECT_EQ(PostVia({{"X-Real-IP", "10.0.0.10"}}, "guest/create", kGuest).code(), 0);
}

class UntrustedProxyTest : public ProxyTest {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which starts the server with whatever trusted_ holds
    // then.
    trusted_ = {"127.0.0.9"};  // not the address the requests come from
    ProxyTest::SetUp();
  }
};

TEST_F(UntrustedProxyTest, ForgedHeadersDoNotBuyAFreshRation) {
  const int made = GuestsUntilRefused("10.0.0.7");
  ASSERT_LT(made, 200);
  // Both headers are ignored, so the requests all count on the connection's own address. The first
  // loop used up that ration, and a new forwarded address gets not even one guest.
  EXPECT_EQ(GuestsUntilRefused("10.0.0.8"), 0);
  EXPECT_NE(PostVia({{"X-Real-IP", "10.0.0.10"}}, "guest/create", kGuest).code(), 0);
}

TEST_F(ProxyTest, TheTeachersCookieIsSecureWhenTheProxySaysHttps) {
  const std::string login = R"({"login":"prof@escola.test","senha":"senha123"})";
  // Only the header differs between the two rounds, so a change in the cookie can come from
  // nothing else.
  for (const char* proto : {"https", "http"}) {
    auto answer = client_->Post("/professor/api/sessao", {{"X-Forwarded-Proto", proto}}, login,
                                "application/json");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    const std::string cookie = answer->get_header_value("Set-Cookie");
    EXPECT_EQ(cookie.find("; Secure") != std::string::npos, std::string(proto) == "https")
        << proto << ": " << cookie;
  }
}

TEST(ProxyOptions, AServerWithAMalformedTrustedProxyDoesNotStart) {
  const auto dir = FreshTestDir("proxy_options");
  Server::GameServer server;
  Server::ServerOptions options;
  options.db_path = (dir / "game.db").string();
  // One good entry does not make up for a bad one: a host name is not an address, and Start
  // answers with a negative number.
  options.trusted_proxies = {"127.0.0.1", "proxy.escola"};
  EXPECT_LT(server.Start(options), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ServerTests
