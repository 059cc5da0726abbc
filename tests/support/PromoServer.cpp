/*
 * Runs the promotion server as a Python child process for the lifetime of one object. The
 * constructor forks it with a pipe on its standard output and blocks until the first line tells
 * the port; the destructor terminates and reaps it. Requests are read back from a log in the
 * object's temporary folder, which is removed only after the destructor body has ended the child.
 */
#include "support/PromoServer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace upward::test {

namespace {
constexpr const char* SCRIPT = UPWARD_TEST_SOURCE_DIR "/../tools/promoserver/promo_server.py";
}

PromoServer::PromoServer(const nlohmann::json& routes) {
  std::vector<std::string> args = {"python3", SCRIPT, "--dir", dir_.str(), "--port", "0"};
  if (!routes.is_null()) {
    args.push_back("--routes");
    args.push_back(dir_.Write("routes.json", routes.dump()).string());
  }
  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held this write end, a child that died early would never show up as end of
  // file in the loop below.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return;
  }
  // The first line is "port N"; a server that says nothing within the limit is taken as failed.
  std::string text;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[256];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  // Kept open until the server stops, so its later lines never meet a closed pipe.
  outFd_ = out[0];
  // Any other output leaves port_ at 0, which ok() reports as a failed start.
  if (text.rfind("port ", 0) == 0) port_ = std::atoi(text.c_str() + 5);
}

PromoServer::~PromoServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (outFd_ >= 0) close(outFd_);
}

std::vector<std::string> PromoServer::requests() const {
  std::vector<std::string> out;
  std::ifstream in(dir_.path() / "requests.log");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

int PromoServer::count(const std::string& path) const {
  int n = 0;
  // The query is cut off first, so "/a?x=1" and "/a" both count for "/a"; without a '?', find
  // gives npos and the whole target is compared.
  for (const std::string& r : requests())
    if (r.substr(0, r.find('?')) == path) ++n;
  return n;
}

}  // namespace upward::test
