#pragma once
// An https server on 127.0.0.1 for fetch tests and benches: a certificate it makes for itself
// (EC P-256, valid for 127.0.0.1 and localhost), written to a CA file the client is told to
// trust; a thread per connection, every read and write bounded, all of them stopped and joined
// by the destructor.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ssl_ctx_st;

namespace upward::test {

class LoopbackTlsServer {
 public:
  // Makes the certificate, listens on an ephemeral port and starts accepting. Every request is
  // answered 200 with body. extraCaFile, when it names a readable file (a system CA bundle),
  // is copied into the CA file ahead of the server's own certificate.
  explicit LoopbackTlsServer(std::string body = "hello", std::string extraCaFile = "");
  ~LoopbackTlsServer();
  LoopbackTlsServer(const LoopbackTlsServer&) = delete;
  LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

  // "https://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;
  // The PEM file that makes a client trust this server.
  const std::string& caFile() const { return caFile_; }
  // Requests answered so far (each after a completed handshake).
  int answered() const { return answered_.load(); }
  // Waits until at least n requests were answered, at most seconds; true when they were.
  bool WaitForAnswered(int n, double seconds);

 private:
  void Accept();
  void Serve(int fd);

  std::string body_;
  std::string folder_;
  std::string caFile_;
  ssl_ctx_st* context_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<int> answered_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> open_;  // connection sockets, shut down by the destructor
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace upward::test
