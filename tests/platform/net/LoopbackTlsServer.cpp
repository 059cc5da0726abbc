/*
 * Runs a small https server with OpenSSL, using a certificate created at start-up. The constructor
 * writes the certificate and key to a temporary folder, loads them into a context, opens the
 * listening socket and then starts the accepting thread, which gives each connection a thread of
 * its own. The mutex covers the list of open sockets and the changes to the answered count that
 * WaitForAnswered sleeps on. Shutting down relies on order: raise stop_, wake blocked connections,
 * join the acceptor, join the connections, and only then free what they used.
 */
#include "LoopbackTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace upward::test {
namespace {

// How long the acceptor polls before it looks at stop_ again.
constexpr int SLICE_MS = 20;

void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject because it signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("certificate extension refused");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the extension made here still has to be freed.
  X509_EXTENSION_free(ext);
}

// A self-signed certificate for 127.0.0.1 and localhost, with its key, as PEM text.
void MakeCertificate(std::string& certPem, std::string& keyPem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) throw std::runtime_error("no key or certificate");
  // Versions are numbered from zero, so 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour in the past, so a small clock difference does not make the certificate
  // not yet valid. With the 24 hours ahead, the window is 25 hours.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes it self-signed. The name belongs to the certificate and is not
  // freed separately.
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  // Clients check the host they dialled against these names, and the server's own URLs use the
  // numeric address, so the IP entry is needed.
  AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // Signing comes after every field and extension is set, because the signature covers them all.
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("signing failed");

  auto pem = [](auto write) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The bytes belong to the memory BIO, so they are copied out before it is freed.
    std::string out(data, static_cast<size_t>(size));
    BIO_free(bio);
    return out;
  };
  certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, cert); });
  // No cipher and no passphrase: the key is written unencrypted, so the context can load it
  // without asking for a password.
  keyPem =
      pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
  X509_free(cert);
  EVP_PKEY_free(key);
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // A failed open leaves the stream in the same failed state, so this one check covers opening as
  // well as writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

LoopbackTlsServer::LoopbackTlsServer(std::string body, std::string extraCaFile)
    : body_(std::move(body)) {
  std::string pattern = (std::filesystem::temp_directory_path() / "upward-tls-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  folder_ = pattern;
  std::string certPem, keyPem;
  MakeCertificate(certPem, keyPem);
  std::string bundle;
  if (!extraCaFile.empty()) {
    std::ifstream in(extraCaFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bundle = text.str();
    // Without a final newline the next certificate's BEGIN line would be joined to the bundle's
    // last line and not be recognised. An unreadable file just leaves the bundle empty.
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  }
  caFile_ = folder_ + "/ca.pem";
  WriteFile(caFile_, bundle + certPem);
  const std::string certFile = folder_ + "/cert.pem";
  const std::string keyFile = folder_ + "/key.pem";
  WriteFile(certFile, certPem);
  WriteFile(keyFile, keyPem);

  context_ = SSL_CTX_new(TLS_server_method());
  if (context_ == nullptr ||
      SSL_CTX_use_certificate_file(context_, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("TLS server set-up failed");

  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listenFd_ < 0 ||
      bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listenFd_, 64) != 0)
    throw std::runtime_error("TLS server cannot listen");
  port_ = ntohs(address.sin_port);
  // Started last, since the thread uses the context and the listening socket straight away.
  acceptor_ = std::thread([this] { Accept(); });
}

LoopbackTlsServer::~LoopbackTlsServer() {
  stop_ = true;
  {
    std::lock_guard lock(mutex_);
    // Shutting a socket down wakes a thread blocked in a TLS read or write on it, so the joins
    // below need not wait for the five-second limits.
    for (const int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  // Only the acceptor adds to connections_, so once it has ended the list can be walked without
  // the lock.
  acceptor_.join();
  for (std::thread& t : connections_) t.join();
  close(listenFd_);
  SSL_CTX_free(context_);
  // The overload with an error code does not report failures by throwing, which would be fatal in
  // a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string LoopbackTlsServer::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

bool LoopbackTlsServer::WaitForAnswered(int n, double seconds) {
  std::unique_lock lock(mutex_);
  // Returns the condition as it stands when the wait ends, so a count reached right at the
  // deadline still gives true.
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return answered_.load() >= n; });
}

void LoopbackTlsServer::Accept() {
  while (!stop_) {
    pollfd waiting{listenFd_, POLLIN, 0};
    if (poll(&waiting, 1, SLICE_MS) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Blocking reads and writes, each bounded, so a silent client cannot keep a thread.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::lock_guard lock(mutex_);
    // Checked again under the lock the destructor takes for its shutdown loop. A connection is
    // either in open_ in time to be shut down there, or it sees stop_ here and is closed unserved.
    if (stop_) {
      close(fd);
      break;
    }
    open_.push_back(fd);
    connections_.emplace_back([this, fd] { Serve(fd); });
  }
}

void LoopbackTlsServer::Serve(int fd) {
  SSL* ssl = SSL_new(context_);
  SSL_set_fd(ssl, fd);
  // A client that rejects the certificate normally fails here, goes straight to the clean-up and
  // does not raise answered_.
  if (SSL_accept(ssl) == 1) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384 && !stop_) {
      const int got = SSL_read(ssl, buffer, sizeof buffer);
      // Covers a client that closed, a read that hit its time limit and a socket shut down by the
      // destructor; without a complete head no reply is sent.
      if (got <= 0) break;
      head.append(buffer, static_cast<size_t>(got));
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
          "\r\nConnection: close\r\n\r\n" + body_;
      if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) > 0) {
        {
          // The count is atomic, but it is changed under the mutex so that a waiter between its
          // test and its sleep cannot miss the notification.
          std::lock_guard lock(mutex_);
          ++answered_;
        }
        changed_.notify_all();
      }
      SSL_shutdown(ssl);
    }
  }
  SSL_free(ssl);
  std::lock_guard lock(mutex_);
  // The number leaves open_ before the socket is closed, under one lock. Otherwise the system
  // could reuse it and the destructor would shut down an unrelated socket. SSL_free does not close
  // a socket set with SSL_set_fd, so that is done here.
  open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  close(fd);
}

}  // namespace upward::test
