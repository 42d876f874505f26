/*
 * Finds the server address and the extra certificate file by stacking sources of settings,
 * strongest first, and picking each key on its own, so the two values may come from different
 * sources. Both configuration files are parsed before a value is picked, so a bad line in either
 * stops the start even when the command line gives both values. Only the picked values are then
 * checked; an unusable address in a weaker source passes unnoticed. Failures come back as text
 * that names the source to correct.
 */
#include "app/client_config.h"

#include <curl/curl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace App {
namespace {

constexpr const char* kSystemFile = "/etc/zelkora/zelkora.conf";
constexpr const char* kFileInFolder = "zelkora/zelkora.conf";

using Settings = std::map<std::string, std::string>;

std::string Trim(const std::string& text) {
  // The carriage return is in the set because std::getline removes only the line feed, so a file
  // with Windows line ends reads the same. Blank text returns early, since substr with npos as its
  // start would throw.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "key = value" lines; nothing (with `error`) on a line that is neither that, a comment nor
// blank, on an unknown key or on a key given twice. A missing file holds no settings.
std::optional<Settings> ReadFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // The error_code overload does not throw: a path that cannot be looked up counts as missing,
  // while a file that exists but does not open is an error.
  if (!std::filesystem::exists(file, ec)) return Settings{};
  std::ifstream in(file);
  if (!in) {
    error = "não foi possível ler o arquivo de configuração " + file.string();
    return std::nullopt;
  }
  Settings settings;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // An editor may begin the file with a UTF-8 byte-order mark.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    line = Trim(line);
    // Only a "#" that begins the trimmed line starts a comment; after a value it stays part of
    // that value.
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    // The line splits at its first "=", so a value may hold more of them: "ca = /a=b.pem" gives
    // the key "ca" and the value "/a=b.pem".
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + "esperava \"chave = valor\"";
      return std::nullopt;
    }
    const std::string key = Trim(line.substr(0, equals));
    if (key != "api" && key != "ca") {
      error = where + "chave desconhecida \"" + key + "\" (as chaves são api e ca)";
      return std::nullopt;
    }
    if (!settings.emplace(key, Trim(line.substr(equals + 1))).second) {
      error = where + "a chave \"" + key + "\" aparece duas vezes";
      return std::nullopt;
    }
  }
  return settings;
}

// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config.
std::optional<std::filesystem::path> UserFile(const Environment& env) {
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME. With neither usable
  // there is no user file, and the caller adds no layer for it.
  auto xdg = env("XDG_CONFIG_HOME");
  if (xdg && xdg->starts_with('/')) return std::filesystem::path(*xdg) / kFileInFolder;
  auto home = env("HOME");
  if (home && home->starts_with('/'))
    return std::filesystem::path(*home) / ".config" / kFileInFolder;
  return std::nullopt;
}

std::filesystem::path SystemFile(const Environment& env) {
  auto file = env("ZELKORA_SYSTEM_CONFIG");
  return file && !file->empty() ? std::filesystem::path(*file) : kSystemFile;
}

// One source of settings, with the names the messages give it per key.
struct Layer {
  Settings settings;
  std::map<std::string, std::string> origin;  // key -> name; none: the file's path
  std::string file;
};

// The first non-empty value of `key` and where it came from.
struct Found {
  std::string value;
  std::string origin;
};

// An empty value counts as not given and the search goes on to the next layer. That lets the
// caller add the option and environment layers without testing whether they were set. When no
// layer has the key, both fields come back empty.
Found Pick(const std::vector<Layer>& layers, const std::string& key) {
  for (const Layer& layer : layers) {
    auto it = layer.settings.find(key);
    if (it == layer.settings.end() || it->second.empty()) continue;
    auto named = layer.origin.find(key);
    return {it->second, named == layer.origin.end() ? layer.file : named->second};
  }
  return {};
}

std::optional<std::string> CaProblem(const std::string& file) {
  std::ifstream in(file);
  // On Linux a stream can open a directory without failing, hence the separate test. The contents
  // are not examined here.
  if (!in || std::filesystem::is_directory(file)) return "não é um arquivo legível";
  return std::nullopt;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl allocates the returned string, so it is freed on every path; value stays null when the
// part is absent, which curl_free accepts.
bool HasPart(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  const bool has = curl_url_get(url, part, &value, 0) == CURLUE_OK && value && *value;
  curl_free(value);
  return has;
}

}  // namespace

Environment ProcessEnvironment() {
  // The value is copied because the pointer from getenv may be invalidated by a later change to
  // the environment. A variable set to nothing gives an empty string, not nullopt.
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

std::string AddressProblem(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return "sem memória para ler o endereço";
  if (!text.starts_with("http://") && !text.starts_with("https://"))
    return "o endereço deve começar com http:// ou https://";
  switch (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0)) {
    case CURLUE_OK:
      break;
    case CURLUE_BAD_PORT_NUMBER:
      return "a porta deve ser um número de 1 a 65535";
    case CURLUE_NO_HOST:
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6:
      return "falta o nome ou o número do servidor";
    default:
      return "o endereço não é válido";
  }
  char* port = nullptr;
  const bool badPort = curl_url_get(url.get(), CURLUPART_PORT, &port, 0) == CURLUE_OK && port &&
                       std::strtol(port, nullptr, 10) == 0;
  curl_free(port);
  if (badPort) return "a porta deve ser um número de 1 a 65535";
  if (!HasPart(url.get(), CURLUPART_HOST)) return "falta o nome ou o número do servidor";
  // Routes are appended to the address: it must be a plain folder, and it is shown in logs.
  if (HasPart(url.get(), CURLUPART_USER) || HasPart(url.get(), CURLUPART_PASSWORD))
    return "o endereço não pode conter usuário nem senha";
  if (HasPart(url.get(), CURLUPART_QUERY) || HasPart(url.get(), CURLUPART_FRAGMENT))
    return "o endereço não pode conter \"?\" nem \"#\"";
  return {};
}

std::optional<ClientConfig> ReadClientConfig(const std::string& apiOption,
                                             const std::string& caOption, const Environment& env,
                                             std::string& error) {
  std::vector<Layer> layers;
  // The order of the pushes is the order of precedence, because Pick stops at the first value it
  // finds.
  layers.push_back(
      {{{"api", apiOption}, {"ca", caOption}}, {{"api", "--api"}, {"ca", "--ca"}}, {}});
  layers.push_back(
      {{{"api", env("ZELKORA_API").value_or("")}, {"ca", env("ZELKORA_CA").value_or("")}},
       {{"api", "ZELKORA_API"}, {"ca", "ZELKORA_CA"}},
       {}});
  std::vector<std::filesystem::path> files;
  if (auto user = UserFile(env)) files.push_back(*user);
  files.push_back(SystemFile(env));
  for (const auto& file : files) {
    auto settings = ReadFile(file, error);
    if (!settings) return std::nullopt;
    // The origin map stays empty, so messages about these values name the file's path.
    layers.push_back({std::move(*settings), {}, file.string()});
  }
  const Found api = Pick(layers, "api");
  const Found ca = Pick(layers, "ca");
  if (!api.value.empty()) {
    if (std::string problem = AddressProblem(api.value); !problem.empty()) {
      error =
          "endereço do servidor inválido \"" + api.value + "\" (de " + api.origin + "): " + problem;
      return std::nullopt;
    }
  }
  if (!ca.value.empty()) {
    if (auto problem = CaProblem(ca.value)) {
      error = "certificado \"" + ca.value + "\" (de " + ca.origin + "): " + *problem;
      return std::nullopt;
    }
  }
  return ClientConfig{api.value, ca.value};
}

}  // namespace App
