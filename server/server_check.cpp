/*
 * Tries out, without starting the game server, what it will need: a database it can use, an
 * address it can bind and a certificate pair that OpenSSL and the server's own HTTPS transport
 * both accept. CheckServer runs the three checks in that order, and none depends on another, so
 * one run reports each problem. Inside a check the tests go from basic to specific and the first
 * one to fail supplies the message. The answers hold only for the moment of the check, since the
 * port or the files may change before the server starts.
 */
#include "server/server_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "server/database.h"
#include "server/http_server.h"
#include "server/postgres.h"
#include "server/schema.h"

namespace Server {
namespace {

namespace fs = std::filesystem;

std::string Where(const std::string& host, int port) {
  return host + ":" + std::to_string(port);
}

// Turns the errno of a failed bind or listen into advice for the operator. The causes with a known
// remedy get their own sentence; the rest fall back to the system's text.
std::string BindProblem(int error, const std::string& host, int port) {
  switch (error) {
    case EADDRINUSE:
      return "endereço em uso: " + Where(host, port) +
             " (outro programa, talvez outro zelkora-server, já escuta nesta porta)";
    case EADDRNOTAVAIL:
      return "o endereço " + host + " não pertence a esta máquina";
    case EACCES:
      return "a porta " + std::to_string(port) + " exige privilégios: use uma porta acima de 1023";
    default:
      return "não é possível escutar em " + Where(host, port) + ": " + std::strerror(error);
  }
}

// PostgreSQL: reachable, a schema this server knows (or none yet), and open for writing (no
// replica, the rights to write the tables or to create them).
CheckResult CheckPostgres(const std::string& uri) {
  CheckResult result{"banco de dados", false, ""};
  const std::string shown = UriForLog(uri);
  // Tested before the connection is opened, so a URI with a password in it is refused whether or
  // not the database answers.
  if (UriHasPassword(uri)) {
    result.message = "a senha não pode ir na URI: use PGPASSFILE ou ~/.pgpass";
    return result;
  }
  Database db;
  if (!db.OpenReader(uri)) {
    result.message = "não foi possível conectar a " + shown + " (veja o log acima)";
    return result;
  }
  const int stored = StoredSchemaVersion(db);
  // Both queries return four columns, so the code below reads them alike. Without a stored schema
  // the users and classes tables cannot be named, so the right to create tables is asked instead
  // and zeros stand in for the counts.
  Statement* rights = db.Prepare(
      stored > 0
          ? "SELECT pg_is_in_recovery(), has_table_privilege('users', 'INSERT,UPDATE,DELETE'), "
            "(SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM classes)"
          : "SELECT pg_is_in_recovery(), has_schema_privilege('public', 'CREATE'), 0, 0");
  // The order matters: a replica is named before the missing rights, because changing the rights
  // would not make it writable.
  if (!rights || !rights->Step()) {
    result.message = shown + " não é um banco de dados do jogo";
  } else if (rights->Int(0) != 0) {
    result.message = shown + " é uma réplica, só para leitura: use o servidor principal";
  } else if (rights->Int(1) == 0) {
    result.message = "o usuário de " + shown + " não pode gravar " +
                     (stored > 0 ? "as tabelas do jogo" : "as tabelas (CREATE no esquema public)");
  } else if (stored > SchemaVersion()) {
    result.message = shown + " foi gravado por uma versão mais nova do servidor";
  } else {
    result.ok = true;
    result.message = shown + (stored == 0 ? " está vazio" : "") + " (esquema " +
                     std::to_string(stored) + " de " + std::to_string(SchemaVersion()) +
                     (stored > 0 ? ", " + std::to_string(rights->Int(2)) + " contas, " +
                                       std::to_string(rights->Int(3)) + " turmas)"
                                 : ")");
  }
  // The message above has already taken what it needs from the row; `rights` must not be used
  // after this.
  db.ReleaseStatements();
  return result;
}

// For a SQLite file. A missing file is acceptable when its folder is writable, and it is not
// created here.
CheckResult CheckDatabase(const std::string& path) {
  if (IsPostgresTarget(path)) return CheckPostgres(path);
  CheckResult result{"banco de dados", false, ""};
  std::error_code error;
  // The path is made absolute first so that a bare file name gets the current directory as its
  // folder, not an empty one.
  fs::path folder = fs::absolute(path, error).parent_path();
  const bool folder_writable = access(folder.c_str(), W_OK) == 0;
  if (!fs::exists(path, error)) {
    result.ok = folder_writable;
    result.message = path + " ainda não existe; " +
                     (folder_writable ? "o servidor o criará ao começar"
                                      : "a pasta " + folder.string() + " não é gravável");
    return result;
  }
  // The folder must be writable as well as the file, because SQLite creates its write-ahead log
  // beside the database.
  if (access(path.c_str(), R_OK | W_OK) != 0 || !folder_writable) {
    result.message = path + " (ou a sua pasta) não é gravável por este usuário";
    return result;
  }
  Database db;
  if (!db.OpenReader(path)) {
    result.message = "não foi possível abrir " + path;
    return result;
  }
  Statement* version = db.Prepare("PRAGMA user_version");
  // -1 marks a version that could not be read, which keeps it apart from 0, the value SQLite gives
  // a database where none was ever set.
  const int stored = version && version->Step() ? static_cast<int>(version->Int(0)) : -1;
  Statement* check = db.Prepare("PRAGMA quick_check");
  // A sound database gives a single row "ok"; otherwise the rows describe the damage, so the first
  // row is enough.
  const bool intact = check && check->Step() && check->Text(0) == "ok";
  Statement* counts =
      db.Prepare("SELECT (SELECT COUNT(*) FROM users), (SELECT COUNT(*) FROM classes)");
  // The count fails to prepare when either table is missing, which shows that a file with a
  // version number of its own belongs to another program.
  const bool game = stored > 0 && counts && counts->Step();
  if (stored < 0) {
    result.message = path + " não é um banco de dados do jogo";
  } else if (!intact) {
    // Damage is reported ahead of the version and table tests, whose results mean little on a
    // broken file.
    result.message = path + " está danificado (PRAGMA quick_check): restaure uma cópia";
  } else if (stored > SchemaVersion()) {
    result.message = path + " foi gravado por uma versão mais nova do servidor";
  } else if (stored != 0 && !game) {
    result.message = path + " não é um banco de dados do jogo";
  } else {
    result.ok = true;
    result.message = path + (stored == 0 ? " está vazio" : "") + " (esquema " +
                     std::to_string(stored) + " de " + std::to_string(SchemaVersion()) +
                     (game ? ", " + std::to_string(counts->Int(0)) + " contas, " +
                                 std::to_string(counts->Int(1)) + " turmas)"
                           : ")");
  }
  db.ReleaseStatements();
  return result;
}

// An empty file counts as unreadable, so the callers never parse an empty text.
bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !text.empty();
}

// These deleters let unique_ptr free the OpenSSL objects on each early return of
// CertificateProblem.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};

// The BIO reads the string in place and does not copy it, so `text` must outlive the BIO.
std::unique_ptr<BIO, BioFree> Memory(const std::string& text) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The certificate's own faults: unreadable, not the key's, out of its dates.
std::string CertificateProblem(const std::string& cert_pem, const std::string& key_pem,
                               std::string& about) {
  // Only the first certificate of the file is read, so the checks below concern the server's own
  // certificate and not the chain that may follow it.
  std::unique_ptr<X509, X509Free> cert(
      PEM_read_bio_X509(Memory(cert_pem).get(), nullptr, nullptr, nullptr));
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      PEM_read_bio_PrivateKey(Memory(key_pem).get(), nullptr, nullptr, nullptr));
  if (!cert) return "o arquivo do certificado não é um certificado PEM";
  if (!key) return "o arquivo da chave não é uma chave PEM sem senha";
  // Compares the public half of the key with the one in the certificate; 1 means they match.
  if (X509_check_private_key(cert.get(), key.get()) != 1)
    return "a chave não corresponde ao certificado";
  // The comparison is positive for a time still to come and negative for one gone by, so a
  // positive start means not yet valid and a negative end means expired.
  if (X509_cmp_current_time(X509_get0_notBefore(cert.get())) > 0)
    return "o certificado ainda não vale (confira o relógio da máquina)";
  int days = 0, seconds = 0;
  if (X509_cmp_current_time(X509_get0_notAfter(cert.get())) < 0) return "o certificado venceu";
  // A null start stands for now. The difference is split into whole days and leftover seconds, and
  // only the days are shown: an end 36 hours away gives 1 day and 43200 seconds, printed as 1.
  ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(cert.get()));
  char subject[256];
  // Cuts a long subject to the buffer and ends it with a null byte.
  X509_NAME_oneline(X509_get_subject_name(cert.get()), subject, sizeof subject);
  about = std::string(subject) + ", vence em " + std::to_string(days) + " dias";
  return {};
}

// The server's own HTTPS transport must take the pair too (it reads PEM through GnuTLS).
bool TransportTakes(const std::string& cert_pem, const std::string& key_pem) {
  // Starts a real HttpServer with the pair and stops it at once. Only the PEM texts are set, so
  // the configured host and port play no part here; ListenProblem covers them.
  HttpOptions options;
  options.cert_pem = cert_pem;
  options.key_pem = key_pem;
  HttpServer probe;
  // The handler is there because Start needs one; a stray request during the probe gets a 503.
  bool ok = probe.Start(options, [](HttpRequest&&, std::function<void(Reply &&)> done) {
    done(Reply{503, {}});
  }) > 0;
  probe.Stop();
  return ok;
}

CheckResult CheckCertificate(const ServerOptions& options) {
  CheckResult result{"certificado", false, ""};
  if (options.cert_path.empty() && options.key_path.empty()) {
    result.ok = true;
    result.message =
        "nenhum: o servidor fala HTTP sem criptografia (na rede da escola, use "
        "--cert e --key)";
    return result;
  }
  std::string cert, key, about;
  // Having neither path was accepted above, so here exactly one missing path is the error.
  if (options.cert_path.empty() || options.key_path.empty()) {
    result.message = "--cert e --key andam juntos";
  } else if (!ReadWhole(options.cert_path, cert)) {
    result.message = "não foi possível ler " + options.cert_path;
  } else if (!ReadWhole(options.key_path, key)) {
    // `about` is filled only when CertificateProblem finds nothing wrong, and so it is used only
    // in the last branch.
    result.message = "não foi possível ler " + options.key_path;
  } else if (std::string problem = CertificateProblem(cert, key, about); !problem.empty()) {
    result.message = problem;
  } else if (!TransportTakes(cert, key)) {
    result.message = "o servidor HTTPS recusou o certificado ou a chave";
  } else {
    result.ok = true;
    result.message = about;
  }
  return result;
}

}  // namespace

// Binds and listens on a throwaway socket, then closes it, so the port is free again for the
// server.
std::string ListenProblem(const std::string& host, int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    return host + " não é um endereço IPv4 (0.0.0.0 escuta em todas as redes desta máquina)";
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return std::string("sem soquete: ") + std::strerror(errno);
  // As the server's own socket: a port left in TIME_WAIT by a stopped server is free.
  int on = 1;
  setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int error = 0;
  // Listening is tried too, because with SO_REUSEADDR a bind can succeed where the listen then
  // finds the port in use.
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(probe, 1) != 0)
    error = errno;
  // The error was saved before this, as close may change errno.
  close(probe);
  return error ? BindProblem(error, host, port) : "";
}

std::vector<CheckResult> CheckServer(const ServerOptions& options) {
  std::vector<CheckResult> results;
  results.push_back(CheckDatabase(options.db_path));
  std::string problem = ListenProblem(options.host, options.port);
  results.push_back(
      {"endereço", problem.empty(),
       problem.empty() ? Where(options.host, options.port) + " está livre" : problem});
  results.push_back(CheckCertificate(options));
  return results;
}

}  // namespace Server
