/*
 * Serves one HTTPS page with a self-signed certificate made on the spot and checks when the HTTP
 * client accepts it. The certificate goes to the server from memory and to the client as a PEM
 * file. The same request runs three times: without the extra authority, with it, and with a path
 * to a missing file. The authority is set through a free function and not per request, so the
 * order of the runs matters.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/http/http.h"
#include "support/run_until.h"
#include "support/stand_in_server.h"

namespace {

// A throw-away self-signed certificate for 127.0.0.1, made for this test run only.
struct TestCertificate {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  std::filesystem::path file;

  TestCertificate() {
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Must match the host in the request URL, or verification fails even when the authority is
    // known.
    AddExtension(NID_subject_alt_name, "IP:127.0.0.1");
    AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    // Signed last, because the signature covers the fields and extensions set above.
    X509_sign(cert, key, EVP_sha256());
    file = std::filesystem::temp_directory_path() /
           ("zelkora-test-ca-" + std::to_string(::getpid()) + ".pem");
    FILE* out = std::fopen(file.c_str(), "w");
    PEM_write_X509(out, cert);
    // Closing flushes the PEM text, so the file is complete before the client is pointed at it.
    std::fclose(out);
  }
  ~TestCertificate() {
    std::filesystem::remove(file);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  void AddExtension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
};

TEST(HttpTls, CertificatesAreVerifiedAndAnExtraAuthorityCanBeAdded) {
  Engine::Logger::SetEcho(false);
  // Declared before the server so that it is destroyed after it.
  TestCertificate certificate;
  TestSupport::BasicStandInServer<httplib::SSLServer> server(certificate.cert, certificate.key);
  server.server.Get("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("private", "text/plain");
  });
  ASSERT_TRUE(server.Start());
  Engine::Http::Request request;
  request.url = server.Url("/secure", "https");
  request.timeoutMs = 3000;
  const auto run = [&] {
    Engine::Http::Transfer t = Engine::Http::Send(request);
    EXPECT_TRUE(TestSupport::PollUntil([&] { return t.IsDone(); }));
    return t;
  };

  Engine::Http::Transfer unknown = run();
  EXPECT_EQ(unknown.GetOutcome(), Engine::Http::Outcome::NetworkError);
  EXPECT_NE(unknown.ErrorText().find("certificate"), std::string::npos) << unknown.ErrorText();
  // The handshake fails before any HTTP reply, so no body arrives.
  EXPECT_EQ(unknown.Body(), "");

  Engine::Http::SetCaFile(certificate.file.string());
  Engine::Http::Transfer trusted = run();
  EXPECT_EQ(trusted.GetOutcome(), Engine::Http::Outcome::Completed);
  EXPECT_EQ(trusted.Status(), 200);
  EXPECT_EQ(trusted.Body(), "private");

  Engine::Http::SetCaFile("/nonexistent/ca.pem");  // a missing file falls back to the system's
  EXPECT_EQ(run().GetOutcome(), Engine::Http::Outcome::NetworkError);
  Engine::Http::SetCaFile("");
}

}  // namespace
