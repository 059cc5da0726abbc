#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for fetch tests: one thread, one connection at a time,
// every wait bounded and woken by the destructor, so it always stops by itself.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace upward::test {

class LoopbackServer {
 public:
  // How one path is answered.
  struct Reply {
    int status = 200;
    std::string body;
    // Sent as the Location header when not empty.
    std::string location;
    // Wall-clock wait before the reply (bounded by the server's own stop).
    double delaySeconds = 0.0;
    // When not 0, the body is this many bytes of 'x' instead of body, streamed.
    size_t streamBytes = 0;
    // The reply waits until Release() (or at most holdLimitSeconds).
    bool holdUntilReleased = false;

    // A reply with this body and status.
    static Reply Text(std::string text, int code = 200) {
      Reply reply;
      reply.status = code;
      reply.body = std::move(text);
      return reply;
    }
    // A redirect to target.
    static Reply Redirect(std::string target, int code = 302) {
      Reply reply;
      reply.status = code;
      reply.location = std::move(target);
      return reply;
    }
    // A 200 whose body is bytes of 'x', streamed.
    static Reply Stream(size_t bytes) {
      Reply reply;
      reply.streamBytes = bytes;
      return reply;
    }
    // The same reply sent only after seconds.
    Reply Delayed(double seconds) && {
      delaySeconds = seconds;
      return std::move(*this);
    }
    // The same reply sent only after Release().
    Reply Held() && {
      holdUntilReleased = true;
      return std::move(*this);
    }
  };

  // The longest any reply is held, so a forgotten Release cannot keep the thread alive.
  static constexpr double holdLimitSeconds = 15.0;

  // Listens on an ephemeral port and starts serving.
  LoopbackServer();
  // Stops serving and joins the thread.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers requests for path (query ignored) with reply; unknown paths get 404.
  void Serve(std::string path, Reply reply);
  // Lets held replies go.
  void Release();

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;
  // Requests received so far.
  int requestCount() const;
  // Request targets (path and query) as received, in order.
  std::vector<std::string> targets() const;
  // Streamed replies the client stopped reading before their end.
  int cutShortCount() const;

  // A loopback port nothing listens on (bound, then closed).
  static int UnusedPort();

 private:
  void Run();
  void Handle(int fd);
  bool SendAll(int fd, std::string_view bytes);
  // Waits up to seconds or until stop (or, with released, until Release); true unless stopped.
  bool Wait(double seconds, bool untilReleased);

  int listenFd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool released_ = false;
  std::map<std::string, Reply> routes_;
  std::vector<std::string> targets_;
  int cutShort_ = 0;
  std::thread thread_;
};

}  // namespace upward::test
