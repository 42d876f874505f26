#include "app/client_config.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/fresh_folder.h"

namespace {

namespace fs = std::filesystem;

// One start of the client: what each source holds (empty: not set, or no file) and the
// address it must reach, or a part of the refusal.
struct Case {
  const char* name;
  std::string option, env, userFile, systemFile;
  std::string api;      // expected address when accepted
  std::string refusal;  // a part of the message when refused
};

const Case kCases[] = {
    {"nothing set: the embedded server", "", "", "", "", "", ""},
    {"the option wins over everything", "http://a.lan/v03/", "http://b.lan/v03/",
     "api = http://c.lan/v03/", "api = http://d.lan/v03/", "http://a.lan/v03/", ""},
    {"the environment wins over the files", "", "http://b.lan/v03/", "api = http://c.lan/v03/",
     "api = http://d.lan/v03/", "http://b.lan/v03/", ""},
    {"the user's file wins over the machine's", "", "", "api = http://c.lan/v03/",
     "api = http://d.lan/v03/", "http://c.lan/v03/", ""},
    {"the machine's file alone", "", "", "",
     "# set by the school\n\n  api=https://escola.lan:8443/v03/  \n",
     "https://escola.lan:8443/v03/", ""},
    {"a byte-order mark and Windows line ends", "", "",
     "\xEF\xBB\xBF# escola\r\napi = http://c.lan/v03/\r\n", "", "http://c.lan/v03/", ""},
    {"a file without the key falls through", "", "", "# nothing here\n", "api = http://d.lan/v03/",
     "http://d.lan/v03/", ""},
    {"an empty value falls through", "", "", "api =\n", "api = http://d.lan/v03/",
     "http://d.lan/v03/", ""},
    {"a refused option names it", "ftp://a.lan/v03/", "", "", "", "",
     "(de --api): o endereço deve começar"},
    {"a refused variable names it", "", "escola.lan:8443/v03/", "", "", "", "(de ZELKORA_API)"},
    {"a refused file names it", "", "", "api = http://:8443/v03/", "", "",
     "user/zelkora/zelkora.conf)"},
    {"a port out of range", "http://a.lan:70000/v03/", "", "", "", "", "a porta deve ser"},
    {"port zero", "http://a.lan:0/v03/", "", "", "", "", "a porta deve ser"},
    {"a port that is no number", "http://a.lan:80a/v03/", "", "", "", "", "a porta deve ser"},
    {"credentials in the address", "https://prof:segredo@a.lan/v03/", "", "", "", "",
     "usuário nem senha"},
    {"a query", "http://a.lan/v03/?x=1", "", "", "", "", "nem \"#\""},
    {"a bad line", "", "", "", "api http://d.lan/v03/", "", "system.conf:1: esperava"},
    {"an unknown key", "", "", "servidor = http://d.lan/\n", "", "",
     ":1: chave desconhecida \"servidor\""},
    {"a key twice", "", "", "api = http://c.lan/\napi = http://e.lan/\n", "", "",
     ":2: a chave \"api\" aparece duas vezes"},
    {"a bad machine file is refused even under a good option", "http://a.lan/v03/", "", "",
     "nonsense", "", "system.conf:1"},
    {"a bad address where a better source is set is not read", "http://a.lan/v03/", "ftp://x/",
     "api = nonsense", "", "http://a.lan/v03/", ""},
};

class ClientConfigOrder : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_ = TestSupport::TestFolder("app");
    fs::create_directories(dir_ / "user/zelkora");
  }
  void Write(const fs::path& file, const std::string& text) {
    if (text.empty()) return;
    std::ofstream(file) << text;
  }
  App::Environment Env(std::map<std::string, std::string> values) {
    values["XDG_CONFIG_HOME"] = (dir_ / "user").string();
    values["ZELKORA_SYSTEM_CONFIG"] = (dir_ / "system.conf").string();
    return [values](const std::string& name) -> std::optional<std::string> {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
  }
  fs::path dir_;
};

TEST_P(ClientConfigOrder, TakesTheFirstSourceThatIsSet) {
  const Case& c = GetParam();
  Write(dir_ / "user/zelkora/zelkora.conf", c.userFile);
  Write(dir_ / "system.conf", c.systemFile);
  std::map<std::string, std::string> env;
  if (!c.env.empty()) env["ZELKORA_API"] = c.env;
  std::string error;
  auto config = App::ReadClientConfig(c.option, "", Env(env), error);
  if (c.refusal.empty()) {
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->api, c.api);
    EXPECT_EQ(error, "");
  } else {
    EXPECT_FALSE(config);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, ClientConfigOrder, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

using ClientConfigFiles = ClientConfigOrder;

// Without XDG_CONFIG_HOME (or with a relative one, which the convention ignores) the user's file
// is ~/.config/zelkora/zelkora.conf.
TEST_F(ClientConfigFiles, UserFileFallsBackToTheHomeFolder) {
  fs::create_directories(dir_ / "home/.config/zelkora");
  Write(dir_ / "home/.config/zelkora/zelkora.conf", "api = http://casa.lan/v03/\n");
  for (const char* xdg : {"", "relative/folder"}) {
    std::map<std::string, std::string> values{{"HOME", (dir_ / "home").string()},
                                              {"ZELKORA_SYSTEM_CONFIG", (dir_ / "none").string()}};
    if (*xdg) values["XDG_CONFIG_HOME"] = xdg;
    App::Environment env = [values](const std::string& name) -> std::optional<std::string> {
      auto found = values.find(name);
      if (found == values.end()) return std::nullopt;
      return found->second;
    };
    std::string error;
    auto config = App::ReadClientConfig("", "", env, error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->api, "http://casa.lan/v03/") << "XDG_CONFIG_HOME=" << xdg;
  }
}

// The certificate authority follows the same order, and a file that is not there is refused at
// start rather than found missing at the first HTTPS request.
TEST_F(ClientConfigFiles, CertificateAuthorityFollowsTheSameOrder) {
  const std::string pem = (dir_ / "escola.pem").string();
  Write(pem, "-----BEGIN CERTIFICATE-----\n");
  Write(dir_ / "system.conf", "api = https://escola.lan/v03/\nca = " + pem + "\n");
  std::string error;
  auto config = App::ReadClientConfig("", "", Env({}), error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->ca, pem);
  config = App::ReadClientConfig("", "", Env({{"ZELKORA_CA", (dir_ / "user").string()}}), error);
  EXPECT_FALSE(config);
  EXPECT_NE(error.find("(de ZELKORA_CA): não é um arquivo legível"), std::string::npos) << error;
  config = App::ReadClientConfig("", (dir_ / "missing.pem").string(), Env({}), error);
  EXPECT_FALSE(config);
  EXPECT_NE(error.find("(de --ca)"), std::string::npos) << error;
}

TEST(AddressProblem, AcceptsTheAddressesASchoolUses) {
  for (const char* good : {"http://127.0.0.1:8080/api/v03/", "https://escola.lan:8443/v03/",
                           "https://[::1]:8443/v03/", "http://servidor/v03"})
    EXPECT_EQ(App::AddressProblem(good), "") << good;
}

}  // namespace
