// Writes an account or an address could repeat to fill the disk: each has a rate, and stored
// reports a cap per account.
#include "server/rate_limit.h"
#include "tests/server/fixture.h"

namespace ServerTests {
namespace {

using namespace std::chrono_literals;

class QuotaTest : public ServerFixture {
 protected:
  int CountUntilRefused(const std::function<Answer()>& send, int limit) {
    for (int i = 0; i < limit; ++i) {
      Answer answer = send();
      if (answer.code() != 0) {
        EXPECT_NE(answer.body.value("message", "").find("Muitos pedidos"), std::string::npos);
        return i;
      }
    }
    return limit;
  }
};

TEST_F(QuotaTest, GuestsFromOneAddressAreRationed) {
  int created = CountUntilRefused([&] { return Post("guest/create", {{"username", ""}}); }, 200);
  EXPECT_GE(created, 30);  // a whole class at once
  EXPECT_LT(created, 200);
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM users WHERE is_guest = 1"), created);
}

TEST_F(QuotaTest, ReportsAreRationedPerAccountAndStoredUpToACap) {
  std::string ana = SignIn("ana@escola.test");
  Json one = {{"errors", {{{"version", "1"}, {"logType", "Error"}, {"error", "x"}, {"count", 1}}}}};
  int reports = CountUntilRefused(
      [&] {
        return Post("app/report_error", {{"errors", one.dump()}}, ana);
      },
      200);
  EXPECT_GE(reports, 5);
  EXPECT_LT(reports, 200);
  int questions = CountUntilRefused(
      [&] {
        return Post("question/report", {{"id", "1"}, {"note", "errada"}}, ana);
      },
      200);
  EXPECT_GE(questions, 5);
  EXPECT_LT(questions, 200);
  // Another account is not held up by Ana's reports.
  EXPECT_EQ(Post("app/report_error", {{"errors", one.dump()}}, SignIn("bia@escola.test")).code(),
            0);

  // Stored reports stop at the cap, whatever the rate allows.
  std::string caio = SignIn("caio@escola.test");
  Json many = {{"errors", Json::array()}};
  for (int i = 0; i < 50; ++i) many["errors"].push_back(one["errors"][0]);
  for (int i = 0; i < 6; ++i) Post("app/report_error", {{"errors", many.dump()}}, caio);
  std::int64_t caio_id = SqlInt("SELECT id FROM users WHERE email = 'caio@escola.test'");
  EXPECT_EQ(SqlInt("SELECT COUNT(*) FROM error_reports WHERE user_id = ?", caio_id), 200);
}

}  // namespace
}  // namespace ServerTests
