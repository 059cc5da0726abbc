#pragma once
// Fetches for frame tasks: files of the read-only data folder, and https GETs that run beside the
// frames through libcurl's multi interface, advanced a little in each frame's poll phase.
//
//   Task Load(FetchService& fetch) {
//     FetchResult index = co_await Fetch(fetch, "DB/dbs.txt");            // data folder
//     FetchResult apps = co_await Fetch(fetch, "https://example.org/x");  // network
//     if (!apps.ok()) co_return;
//   }
//
// A string that starts with a URL scheme and a colon is an address; anything else is a path
// relative to the data folder ("DB/dbs.txt", never "/DB/dbs.txt"). Every failure gives empty text
// and an error.
//
// What runs where: data-folder reads are done at once on the caller's thread. Network fetches
// run on one worker thread the service starts at its first network fetch and joins when it is
// destroyed: connecting, the TLS handshake with its CA bundle load, redirects and reading the
// reply all happen there, beside the frames. The frame's poll only hands finished replies over
// under a lock, so no frame waits on the network; a task waiting on a fetch resumes in the
// update phase of the frame whose poll finished it. Operations are touched on the main thread
// only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/EngineSystem.h"
#include "platform/Task.h"
#include "platform/net/FetchOperation.h"

namespace upward {

// Limits every network fetch keeps to.
struct FetchOptions {
  // Longest wait for a connection, TLS handshake included.
  std::chrono::milliseconds connectTimeout{10'000};
  // Longest a whole fetch may take, over all its redirects.
  std::chrono::milliseconds totalTimeout{30'000};
  // A reply body larger than this fails with "reply over N bytes".
  size_t maxBytes = 1u << 20;
  // Redirects followed before a fetch fails; each target is checked like the first address.
  int maxRedirects = 3;
  // Also fetch plain http from 127.0.0.1, localhost or [::1] (tests against a local server).
  bool allowLoopbackHttp = false;
  // The largest data-folder file ReadData returns.
  size_t maxDataBytes = 64u << 20;
  // A CA bundle to trust instead of the system's: a server of our own with a certificate it made
  // (tests, benches, demos); empty for the system's. With caHost set ("host" or "host:port") it
  // is trusted for that host alone, and every other host, and every redirect away from it, keeps
  // the system's authorities.
  std::string caHost;
  std::string caFile;
  // The CA file's text, read once by the service when it starts (a file that is not a regular
  // one of at most MAX_CA_BYTES is refused, logged, and not trusted).
  std::string caPem;
};

// The engine system that runs every fetch of the game.
class FetchService final : public EngineSystem {
 public:
  // The largest CA file taken.
  static constexpr size_t MAX_CA_BYTES = 1u << 20;

  // data must outlive the service.
  FetchService(const DataFolder& data, FetchOptions options = {});
  // Cancels every fetch still running and frees its connection.
  ~FetchService() override;
  FetchService(const FetchService&) = delete;
  FetchService& operator=(const FetchService&) = delete;

  // Starts a GET of url. A refused or malformed address fails at once, without network. The
  // fetch runs while someone holds the operation; once nobody does, the next poll drops it.
  // maxBytes, when not 0, is this fetch's own reply cap instead of the options' one.
  std::shared_ptr<FetchOperation> Get(std::string url, size_t maxBytes = 0);
  // The text of a file in the data folder, done at once; a missing file or a path that leaves
  // the folder is an error.
  std::shared_ptr<FetchOperation> ReadData(std::string relativePath);
  // Get for an address, ReadData for anything else (see IsAddress).
  std::shared_ptr<FetchOperation> Start(std::string urlOrDataPath);

  // Finishes the fetches whose replies the worker has completed and hands it the ones nobody
  // waits for any more; it never waits on the network.
  void Poll(Scene& scene) override;
  // Same as Poll, for callers outside a scene.
  void Pump();

  // Network fetches started and not yet finished by a poll.
  size_t activeCount() const { return running_.size(); }
  // The limits this service was built with.
  const FetchOptions& options() const { return options_; }
  // The folder ReadData reads from.
  const DataFolder& data() const { return *data_; }

 private:
  struct Worker;
  struct Running {
    std::uint64_t id = 0;
    std::shared_ptr<FetchOperation> operation;
  };

  const DataFolder* data_;
  FetchOptions options_;
  std::vector<Running> running_;
  std::uint64_t nextId_ = 1;
  std::unique_ptr<Worker> worker_;  // made at the first network fetch
};

// Awaitable fetch of an address or a data-folder path: `auto r = co_await Fetch(fetch, path);`
OperationAwaiter<FetchOperation> Fetch(FetchService& service, std::string urlOrDataPath);

}  // namespace upward
