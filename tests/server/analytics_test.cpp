// Usage counts: refused while "analytics_send" is off; added up per day and name when on; every
// malformed event refused whole; the sender must be signed in and is rationed.
#include "server/content.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

// Posts usage counts to analytics/event and checks both the answer and the rows left in
// analytics_counts. Send passes the name-to-number pairs as JSON text inside one form field, while
// Count and Rows read the table directly, so a test sees what was stored and not just what was
// answered. The setting analytics_send is written through the same db_ and has to be on before a
// send can be accepted.
class AnalyticsTest : public ServerFixture {
 protected:
  Answer Send(const std::string& event, const std::string& data, const std::string& token) {
    return Post("analytics/event", {{"event", event}, {"data", data}}, token);
  }
  std::int64_t Count(const std::string& event, const std::string& name) {
    // SUM joins the rows of different days, and COALESCE turns the NULL of a name never counted
    // into 0. Both arguments go into the SQL text as they are, so pass names without quotes.
    return SqlInt("SELECT COALESCE(SUM(count), 0) FROM analytics_counts WHERE event = '" + event +
                  "' AND name = '" + name + "'");
  }
  std::int64_t Rows() { return SqlInt("SELECT COUNT(*) FROM analytics_counts"); }
};

TEST_F(AnalyticsTest, OffByDefaultThenCountsAddUp) {
  std::string ana = SignIn("ana@escola.test");
  Answer off = Send("Screen Views", R"({"Batalha": 2})", ana);
  EXPECT_EQ(off.code(), 4) << "a fresh server keeps the counts on the devices";
  EXPECT_EQ(Rows(), 0);

  ASSERT_EQ(Server::SetSetting(db_, "analytics_send", "1"), "");
  EXPECT_EQ(Send("Screen Views", R"({"Batalha": 2, "Perfil": 0})", ana).code(), 0);
  EXPECT_EQ(Send("Screen Views", R"({"Batalha": 3})", SignIn("bia@escola.test")).code(), 0);
  EXPECT_EQ(Send("Button Press", R"({"bgm": 1, "logout": 4})", ana).code(), 0);
  // 2 from ana and 3 from bia. Had the send refused at the start been kept, this would be 7.
  EXPECT_EQ(Count("Screen Views", "Batalha"), 5);
  EXPECT_EQ(Count("Button Press", "logout"), 4);
  // The rows are Batalha, bgm and logout: the second Batalha send adds to the first one's row, and
  // "Perfil": 0 leaves none.
  EXPECT_EQ(Rows(), 3) << "a zero count adds no row";
  EXPECT_EQ(SqlInt(db_.IsPostgres() ? "SELECT COUNT(*) FROM information_schema.columns WHERE "
                                      "table_name = 'analytics_counts' AND column_name = 'user_id'"
                                    : "SELECT COUNT(*) FROM pragma_table_info('analytics_counts') "
                                      "WHERE name = 'user_id'"),
            0)
      << "the totals name no account";

  ASSERT_EQ(Server::SetSetting(db_, "analytics_send", "0"), "");
  // Switching off stops new counts but keeps the stored ones: the total stays 5, not 6.
  EXPECT_EQ(Send("Screen Views", R"({"Batalha": 1})", ana).code(), 4);
  EXPECT_EQ(Count("Screen Views", "Batalha"), 5);
}

TEST_F(AnalyticsTest, MalformedEventsAreRefusedWhole) {
  ASSERT_EQ(Server::SetSetting(db_, "analytics_send", "true"), "");
  std::string ana = SignIn("ana@escola.test");
  std::string many = "{";
  // Makes n0 to n32, 33 entries that are each well formed, so their number is the one thing wrong
  // with the event.
  for (int i = 0; i < 33; ++i) many += (i ? ",\"n" : "\"n") + std::to_string(i) + "\": 1";
  many += "}";
  struct Case {
    const char* event;
    std::string data;
  };
  const Case cases[] = {
      {"Login Hacks", R"({"bgm": 1})"},
      {"Button Press", "{"},
      {"Button Press", "[1, 2]"},
      {"Button Press", R"({"bgm": -1})"},
      {"Button Press", R"({"bgm": 1.5})"},
      {"Button Press", R"({"bgm": "1"})"},
      {"Button Press", R"({"bgm": 100001})"},
      {"Button Press", R"({"bgm": 1, "a'; DROP TABLE users; --": 1})"},
      {"Button Press", R"({"": 1})"},
      {"Button Press", "{\"" + std::string(33, 'a') + "\": 1}"},
      {"Button Press", many},
      {"Button Press", "{\"bgm\": 1, \"x\": \"" + std::string(5000, 'x') + "\"}"},
  };
  for (const Case& c : cases) {
    Answer answer = Send(c.event, c.data, ana);
    EXPECT_EQ(answer.status, 400) << c.event << " " << c.data.substr(0, 60);
    EXPECT_EQ(answer.code(), 5);
  }
  EXPECT_EQ(Post("analytics/event", {{"event", "Button Press"}}, ana).status, 400);
  EXPECT_EQ(Post("analytics/event", {{"data", R"({"bgm": 1})"}}, ana).status, 400);
  EXPECT_EQ(Rows(), 0) << "not even the good entry of a bad event is kept";
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users"), 5);
}

TEST_F(AnalyticsTest, TheSenderMustBeSignedInAndIsRationed) {
  ASSERT_EQ(Server::SetSetting(db_, "analytics_send", "1"), "");
  EXPECT_EQ(Send("Button Press", R"({"bgm": 1})", "").code(), 2);
  EXPECT_EQ(Send("Button Press", R"({"bgm": 1})", "not-a-token").code(), 2);
  EXPECT_EQ(Rows(), 0);
  std::string ana = SignIn("ana@escola.test");
  // Ends at the first refusal, so taken is the number accepted. The bound of 100 lets the loop end
  // even if nothing is rationed, and the check below then fails.
  int taken = 0;
  while (taken < 100 && Send("Button Press", R"({"bgm": 1})", ana).code() == 0) ++taken;
  EXPECT_GE(taken, 3) << "a minute's three events pass";
  EXPECT_LT(taken, 100);
  // An accepted send adds 1, so a refused send that was counted all the same would make the sum
  // exceed taken.
  EXPECT_EQ(Count("Button Press", "bgm"), taken);
}

}  // namespace
}  // namespace ServerTests
