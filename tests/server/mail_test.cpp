// Registration mail: the outbox beside the database, SMTP only when set, confirmation by hand.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "fixture.h"
#include "server/cli.h"
#include "server/mail.h"

namespace ServerTests {
namespace {

// Checks the mail a completed registration leaves: an .eml file in the outbox folder, or, once an
// SMTP address is set, a delivered message and a file under outbox/sent. MailTest drives the
// running server through its routes and the command line on the same database, while SmtpStandIn
// receives mail on its own thread. Mails lists one folder without descending and gives an empty
// list when it is missing, so outbox and sent are counted apart and can be polled before they
// exist.
std::vector<std::filesystem::path> Mails(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".eml") found.push_back(entry.path());
  return found;
}

// Binary mode keeps the \r\n line ends that the header checks look for. A file that cannot be
// opened reads as an empty string.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A one-message SMTP server on a loopback port: it answers every command with success and
// keeps what arrives between DATA and the lone dot.
class SmtpStandIn {
 public:
  SmtpStandIn() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one, which getsockname reads back
    // below.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the listener is ready for accept.
    thread_ = std::thread([this] { Serve(); });
  }
  ~SmtpStandIn() {
    // Wakes a Serve still blocked in accept when no client ever came; accept then fails, Serve
    // returns and the join below can finish.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  std::string data() const {
    // Serve appends from its own thread, so the text is copied out under the lock.
    std::lock_guard lock(mutex_);
    return data_;
  }

 private:
  void Serve() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    auto say = [client](const std::string& line) {
      (void)!write(client, line.data(), line.size());
    };
    say("220 stand-in\r\n");
    // TCP keeps no line boundaries: a read may end inside a command or bring several. Bytes wait
    // here until their \r\n arrives, so "DA" followed by "TA\r\n" is still one DATA.
    std::string pending;
    bool inData = false;
    char buffer[4096];
    for (ssize_t n; (n = read(client, buffer, sizeof buffer)) > 0;) {
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        // Tested before the commands, so a message line that begins with DATA or QUIT is kept as
        // text.
        if (inData) {
          if (line == ".") {
            inData = false;
            say("250 kept\r\n");
          } else {
            std::lock_guard lock(mutex_);
            // Lines are stored with \n in place of \r\n, and doubled dots stay as they came.
            data_ += line + "\n";
          }
        } else if (line.rfind("DATA", 0) == 0) {
          inData = true;
          say("354 go on\r\n");
        } else if (line.rfind("QUIT", 0) == 0) {
          say("221 bye\r\n");
          // Returns from inside both loops, so the close after them is not reached for this
          // socket.
          close(client);
          return;
        } else {
          say("250 ok\r\n");
        }
      }
    }
    close(client);
  }
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string data_;
};

class MailTest : public ServerFixture {
 protected:
  std::filesystem::path Outbox() const { return dir_ / "outbox"; }
  // A new guest of class T6A completes the registration.
  Answer Register(bool minor, const std::string& number = "11987654321") {
    // The guest's token identifies the account that the form then completes, so each call
    // registers a new guest.
    Answer guest = Post("guest/create", {{"username", ""}});
    const std::string token = guest.body.value("token", "");
    return Post("guest/submit_info",
                {{"is_underaged", minor ? "1" : "0"},
                 {"username", ""},
                 {"password", "segredo123"},
                 {"full_name", "Vitória Campos"},
                 {"email", "vitoria@familia.test"},
                 {"guardian_email", minor ? "mae@familia.test" : ""},
                 {"number", number}},
                token);
  }
  int Cli(const std::vector<std::string>& args) {
    std::vector<std::string> all = args;
    // Points the command at the database of the running server, so its changes and the server's
    // answers can be compared.
    all.insert(all.end(), {"--db", DbPath()});
    // Both streams are emptied first, so they hold the output of the latest command alone. Check
    // err_ before the next Cli call.
    out_.str("");
    err_.str("");
    return Server::RunCommandLine(all, out_, err_);
  }
  std::ostringstream out_, err_;
};

TEST_F(MailTest, ARegistrationWritesOneMailToTheGuardianOfAMinor) {
  ASSERT_EQ(Register(true).code(), 0);
  const auto mails = Mails(Outbox());
  ASSERT_EQ(mails.size(), 1u);
  const std::string text = Read(mails[0]);
  // The leading \r\n ties the match to the start of a header line, not to the same words inside
  // the text.
  EXPECT_NE(text.find("\r\nTo: mae@familia.test\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSubject: =?UTF-8?B?"), std::string::npos) << text;
  EXPECT_NE(text.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
  // Searching backwards from position 0 tests for a prefix: Date must be the first header.
  EXPECT_EQ(text.rfind("Date: ", 0), 0u);
  EXPECT_NE(text.find("vitoria@familia.test"), std::string::npos);
  // The typed phone number is kept with the account.
  EXPECT_EQ(
      SqlText("SELECT phone_number FROM users WHERE email = 'vitoria@familia.test' AND ?1 = ?1", 0),
      "11987654321");
  // Nothing was left half written, and no mail server was asked.
  EXPECT_FALSE(std::filesystem::exists(Outbox() / "sent"));
  for (const auto& entry : std::filesystem::directory_iterator(Outbox()))
    EXPECT_EQ(entry.path().extension(), ".eml") << entry.path();
}

TEST_F(MailTest, AnAdultGetsTheMailAndARefusedFormWritesNone) {
  Answer guest = Post("guest/create", {{"username", ""}});
  EXPECT_EQ(Post("guest/submit_info",
                 {{"is_underaged", "0"},
                  {"username", ""},
                  {"password", "x"},
                  {"full_name", "A"},
                  {"email", "a@b.test"},
                  {"guardian_email", ""},
                  {"number", ""}},
                 guest.body.value("token", ""))
                .code(),
            1);
  // Checked before the good registration, so the single mail counted later cannot come from the
  // refused form.
  EXPECT_TRUE(Mails(Outbox()).empty());
  ASSERT_EQ(Register(false).code(), 0);
  const auto mails = Mails(Outbox());
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(Read(mails[0]).find("\r\nTo: vitoria@familia.test\r\n"), std::string::npos);
}

TEST_F(MailTest, UserConfirmVerifiesTheAccountOfAnEmail) {
  ASSERT_EQ(Register(false).code(), 0);
  // The ?1 = ?1 clause gives the bound 0 a place and holds for it, so the address alone picks the
  // row.
  const char* verified =
      "SELECT verified FROM users WHERE email = 'vitoria@familia.test' AND ?1 = ?1";
  EXPECT_EQ(SqlInt(verified, 0), 0);
  // The account was registered in lower case, so the lookup must ignore case.
  EXPECT_EQ(Cli({"user", "confirm", "--email", "VITORIA@familia.test"}), 0) << err_.str();
  EXPECT_EQ(SqlInt(verified, 0), 1);
  EXPECT_EQ(Cli({"user", "confirm", "--email", "ninguem@familia.test"}), 1);
  EXPECT_NE(err_.str().find("no user has the e-mail"), std::string::npos);
  EXPECT_EQ(Cli({"user", "confirm"}), 1);
}

TEST_F(MailTest, SmtpSettingsStayPrivateAndAreChecked) {
  EXPECT_EQ(Cli({"settings", "set", "smtp.url", "http://mail.test"}), 1);
  EXPECT_EQ(Cli({"settings", "set", "smtp.bogus", "x"}), 1);
  EXPECT_EQ(Cli({"settings", "set", "smtp.password", "segredo-do-smtp"}), 0) << err_.str();
  const Answer settings = Post("app/settings", {{"personal", "0"}});
  // Searches the whole answer as text, so the password would be found under any key.
  EXPECT_EQ(settings.body.dump().find("segredo-do-smtp"), std::string::npos);
}

TEST_F(MailTest, WithAnSmtpServerTheMailIsSentAndMovesToSent) {
  SmtpStandIn smtp;
  // Set while the server runs and before the registration, which must pick the address up without
  // a restart.
  ASSERT_EQ(Cli({"settings", "set", "smtp.url", "smtp://127.0.0.1:" + std::to_string(smtp.port())}),
            0)
      << err_.str();
  ASSERT_EQ(Cli({"settings", "set", "smtp.from", "escola@zelkora.test"}), 0);
  ASSERT_EQ(Register(true).code(), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The move to sent may come after the reply to the form, so this polls every 20 ms for up to ten
  // seconds; the assertion below reports a timeout.
  while (Mails(Outbox() / "sent").empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Mails(Outbox() / "sent").size(), 1u);
  EXPECT_TRUE(Mails(Outbox()).empty());
  EXPECT_NE(smtp.data().find("To: mae@familia.test"), std::string::npos) << smtp.data();
  EXPECT_NE(smtp.data().find("From: escola@zelkora.test"), std::string::npos);
}

TEST(MailText, HeaderInjectionAndLoneDotsAreHarmless) {
  // Line breaks in the recipient and the subject try to start headers of their own, and the body
  // holds a lone dot, which would end the message in SMTP.
  Server::Mail mail{"a@b.test\r\nBcc: c@d.test", "Olá\nX-Evil: 1", "linha\n.\n.fim"};
  const std::string text = Server::MailText(mail, "z@zelkora.test", 0);
  EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(text.find("\r\nX-Evil:"), std::string::npos);
  // The body must follow the blank line directly, with \n turned into \r\n and each leading dot
  // doubled: "." becomes ".." and ".fim" becomes "..fim".
  EXPECT_NE(text.find("\r\n\r\nlinha\r\n..\r\n..fim\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSubject: =?UTF-8?B?"), std::string::npos);  // "Olá" is not ASCII
}

}  // namespace
}  // namespace ServerTests
