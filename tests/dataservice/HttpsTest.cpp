// An HTTPS server with a certificate that no authority signed: the request helper must refuse it.
#include <httplib.h>

#include "dataservice/HttpRequest.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <memory>
#include <thread>

namespace korvex::dataservice {
namespace {

// OpenSSL objects must go back through their own free functions, so unique_ptr needs a deleter for
// each type.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// A self-signed certificate for 127.0.0.1, valid now: only its issuer is unknown.
Certificate SelfSigned(EVP_PKEY* key)
{
    Certificate certificate(X509_new());
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Both times are seconds relative to now: valid since a minute ago and for another hour.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Using the subject as issuer, and the certificate's own key for the signature, makes it
    // self-signed.
    X509_set_issuer_name(certificate.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    // Clients match an IP address against this extension, so the host check can pass and only
    // trust in the issuer is lacking.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate.get(), altName, -1);
    // X509_add_ext stores a copy, so the original is still owned here.
    X509_EXTENSION_free(altName);
    // The signature covers all the fields above, so signing has to come last.
    X509_sign(certificate.get(), key, EVP_sha256());
    return certificate;
}

TEST(Https, UntrustedCertificateIsRefused)
{
    Key key(EVP_EC_gen("P-256"));
    ASSERT_TRUE(key);
    Certificate certificate = SelfSigned(key.get());
    httplib::SSLServer server(certificate.get(), key.get());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler runs on a server thread while the test reads the count.
    std::atomic<int> answered{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        ++answered;
        response.set_content("secret", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    // The server does answer a client that skips the check.
    httplib::SSLClient control("127.0.0.1", port);
    control.enable_server_certificate_verification(false);
    const httplib::Result result = control.Get("/");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "secret");

    std::string headersOut = "stale";
    EXPECT_TRUE(HttpRequest({.url = "https://127.0.0.1:" + std::to_string(port) + "/", .headersOut = &headersOut})
                    .empty());
    EXPECT_EQ(headersOut, "");
    // The one answer went to the control client, so HttpRequest gave up before its request reached
    // the handler.
    EXPECT_EQ(answered.load(), 1);

    // listen_after_bind returns only once the server is stopped, so joining first would hang.
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace korvex::dataservice
