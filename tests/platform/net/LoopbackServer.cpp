/*
 * Answers HTTP GET requests with replies set up in advance by path. The server thread accepts a
 * connection, reads the request head, records the target, copies the matching reply under the
 * mutex and then waits or sends without holding it. Test threads change routes, release held
 * replies and read the counters through that same mutex. Socket waits are cut into short slices
 * with a look at stop_ between them, and longer waits sleep on wake_, so the destructor can end
 * the thread at almost any point.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace upward::test {
namespace {

using SteadyClock = std::chrono::steady_clock;
// The longest a socket poll sleeps before stop_ is looked at again, and so roughly the delay a
// stop can meet there.
constexpr int SLICE_MS = 20;
// Applies to reading one request head and, separately, to each SendAll call, so a streamed reply
// gets this long for every chunk.
constexpr double IO_LIMIT_SECONDS = 10.0;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binds to port 0, which lets the system pick a free port, and reads the choice back with
// getsockname. The caller owns the returned socket; on failure it is closed here before the throw.
int BindLoopback(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listenFd_ = BindLoopback(&port_);
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns and waits in the backlog. A throwing constructor runs no destructor, hence the close
  // here.
  if (listen(listenFd_, 16) != 0) {
    close(listenFd_);
    throw std::runtime_error("listen failed");
  }
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that a Wait which has just tested its condition but is not yet asleep
    // cannot miss the notification.
    stop_ = true;
  }
  wake_.notify_all();
  // The thread still polls listenFd_ until it ends, so the join has to come before the close.
  thread_.join();
  close(listenFd_);
}

void LoopbackServer::Serve(std::string path, Reply reply) {
  std::lock_guard lock(mutex_);
  // A second call for the same path replaces the first reply; a request already being answered
  // keeps the copy it took.
  routes_[std::move(path)] = std::move(reply);
}

void LoopbackServer::Release() {
  {
    std::lock_guard lock(mutex_);
    // Nothing sets this back, so replies held after the first Release go out without waiting.
    released_ = true;
  }
  wake_.notify_all();
}

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int LoopbackServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(targets_.size());
}

std::vector<std::string> LoopbackServer::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

int LoopbackServer::cutShortCount() const {
  std::lock_guard lock(mutex_);
  return cutShort_;
}

int LoopbackServer::UnusedPort() {
  int port = 0;
  close(BindLoopback(&port));
  return port;
}

bool LoopbackServer::Wait(double seconds, bool untilReleased) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, std::chrono::duration<double>(seconds),
                 [&] { return stop_ || (untilReleased && released_); });
  // Running out of time also gives true: a held reply is sent once its limit passes, and only a
  // stop suppresses it.
  return !stop_;
}

void LoopbackServer::Run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    pollfd waiting{listenFd_, POLLIN, 0};
    // Zero means the slice passed and a negative value means an error; both lead back to the stop
    // check.
    if (poll(&waiting, 1, SLICE_MS) <= 0) continue;
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Handle(fd);
    close(fd);
  }
}

void LoopbackServer::Handle(int fd) {
  // Read the request head; anything that does not start like an HTTP request (a TLS
  // handshake, say) gets a 400 at once rather than a wait.
  std::string head;
  const auto started = SteadyClock::now();
  while (head.find("\r\n\r\n") == std::string::npos) {
    // The G of GET passes, while a TLS handshake starts with byte 22, below 'A', and leaves the
    // loop for the 400 answer.
    if (!head.empty() && (head.front() < 'A' || head.front() > 'Z')) break;
    if (head.size() > 16384 || SecondsSince(started) > IO_LIMIT_SECONDS) break;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, SLICE_MS) <= 0) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    // The client closed or the read failed before a full head came, so nothing is recorded or
    // answered.
    if (got <= 0) return;
    head.append(buffer, static_cast<size_t>(got));
  }

  // For "GET /serve?pkg=a.b HTTP/1.1" the spaces are at 3 and 18, so the target is the 14
  // characters from 4 on and the path is "/serve". With no space at all, npos + 1 wraps to 0 and
  // the second search finds nothing either.
  const size_t firstSpace = head.find(' ');
  const size_t secondSpace = head.find(' ', firstSpace + 1);
  if (head.compare(0, 4, "GET ") != 0 || secondSpace == std::string::npos) {
    SendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
  const std::string path = target.substr(0, target.find('?'));

  Reply reply;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any delay or hold, which lets a test wait for requestCount() to learn that a
    // held request has arrived.
    targets_.push_back(target);
    auto it = routes_.find(path);
    if (it != routes_.end()) {
      reply = it->second;
    } else {
      reply.status = 404;
      reply.body = "no route";
    }
  }
  if (reply.delaySeconds > 0.0 && !Wait(reply.delaySeconds, false)) return;
  if (reply.holdUntilReleased && !Wait(holdLimitSeconds, true)) return;

  // The full length is promised even for a stream, so a client can tell a broken-off body from a
  // complete one.
  const size_t length = reply.streamBytes > 0 ? reply.streamBytes : reply.body.size();
  std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                       "\r\nContent-Length: " + std::to_string(length) +
                       "\r\nConnection: close\r\n";
  if (!reply.location.empty()) header += "Location: " + reply.location + "\r\n";
  header += "\r\n";
  if (!SendAll(fd, header)) return;
  if (reply.streamBytes == 0) {
    SendAll(fd, reply.body);
    return;
  }
  const std::string chunk(64 * 1024, 'x');
  for (size_t sent = 0; sent < reply.streamBytes;) {
    // The last chunk may be shorter; a 64 MiB stream is exactly 1024 chunks of 64 KiB.
    const size_t n = std::min(chunk.size(), reply.streamBytes - sent);
    // SendAll also gives false on a stop or when its time runs out, so those endings are counted
    // here too.
    if (!SendAll(fd, std::string_view(chunk).substr(0, n))) {
      std::lock_guard lock(mutex_);
      ++cutShort_;
      return;
    }
    sent += n;
  }
}

bool LoopbackServer::SendAll(int fd, std::string_view bytes) {
  const auto started = SteadyClock::now();
  while (!bytes.empty()) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return false;
    }
    if (SecondsSince(started) > IO_LIMIT_SECONDS) return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (poll(&waiting, 1, SLICE_MS) <= 0) continue;
    if ((waiting.revents & (POLLERR | POLLHUP)) != 0) return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a signal that
    // would end the process. MSG_DONTWAIT keeps a full socket buffer from blocking past the stop
    // check.
    const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return false;
    }
    // send may take only part of the bytes; the rest goes round the loop again.
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

}  // namespace upward::test
