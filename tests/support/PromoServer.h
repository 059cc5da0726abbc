#pragma once
// The promotion server of tools/promoserver, started for one test on a free loopback port with a
// certificate authority of its own, and stopped with the object.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TestScene.h"

namespace upward::test {

class PromoServer {
 public:
  // Serves the tool's own app list and video; with routes (path -> answer, as the tool's
  // --routes takes them), only those answers.
  explicit PromoServer(const nlohmann::json& routes = nullptr);
  ~PromoServer();
  PromoServer(const PromoServer&) = delete;
  PromoServer& operator=(const PromoServer&) = delete;

  // True once the server listens.
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // "localhost:<port>", for --promo-host.
  std::string host() const { return "localhost:" + std::to_string(port_); }
  // The certificate authority that signed the server's certificate.
  std::string caFile() const { return (dir_.path() / "ca.pem").string(); }
  // "https://localhost:<port>".
  std::string origin() const { return "https://" + host(); }
  // Request targets (path and query) received so far, in order.
  std::vector<std::string> requests() const;
  // Requests whose path is path.
  int count(const std::string& path) const;

 private:
  TempDir dir_;
  int pid_ = -1;
  int outFd_ = -1;
  int port_ = 0;
};

}  // namespace upward::test
