#include "platform/net/FetchService.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/LocalFile.h"
#include "platform/Log.h"
#include "platform/net/FetchAddress.h"

namespace upward {
namespace {

using SteadyClock = std::chrono::steady_clock;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) Log("fetch: libcurl did not start: ", curl_easy_strerror(code));
  });
}

// The "host[:port]" part of an address, in lower case.
std::string Authority(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return {};
  const size_t from = start + 3;
  const size_t end = url.find_first_of("/?#", from);
  std::string out = url.substr(from, end == std::string::npos ? std::string::npos : end - from);
  if (const size_t at = out.rfind('@'); at != std::string::npos) out.erase(0, at + 1);
  for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// True when the address's authority is the configured "host" (default port) or "host:port".
bool IsCaHost(const std::string& url, const std::string& caHost) {
  if (caHost.empty()) return false;
  std::string want = caHost;
  for (char& ch : want) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const std::string have = Authority(url);
  if (have == want) return true;
  const bool wantHasPort = want.find(':') != std::string::npos && want.back() != ']';
  return !wantHasPort && have == want + ":443";
}

long Millis(std::chrono::milliseconds ms) {
  return static_cast<long>(std::max<int64_t>(ms.count(), 1));
}

// The longest the worker sleeps when nothing wakes it; a wake-up comes with every new request.
constexpr int IDLE_WAIT_MS = 1000;

}  // namespace

// The network side: a thread with its own libcurl multi handle. The frame side talks to it only
// through the request, cancel and finished lists under the mutex, and wakes it with
// curl_multi_wakeup, which libcurl lets another thread call.
struct FetchService::Worker {
  struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    bool inMulti = false;
    AddressCheck hop;  // the request running now
    std::string body;
    size_t maxBytes = 0;
    bool overCap = false;
    int redirects = 0;
    SteadyClock::time_point started;
    char errorText[CURL_ERROR_SIZE] = {};
    bool finished = false;
    // libcurl's own CA bundle, and whether the hop running now uses the configured one instead.
    std::string defaultCaFile;
    bool ownCaSet = false;

    // Keeps at most maxBytes of the body; a longer one aborts the transfer.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
      auto& self = *static_cast<Transfer*>(user);
      const size_t bytes = size * count;
      const size_t room = self.maxBytes - self.body.size();
      if (bytes > room) {
        self.body.append(data, room);
        self.overCap = true;
        return 0;  // anything but `bytes` makes libcurl stop with a write error
      }
      self.body.append(data, bytes);
      return bytes;
    }
  };
  struct Request {
    std::uint64_t id = 0;
    AddressCheck hop;
    SteadyClock::time_point started;
    size_t maxBytes = 0;
  };

  explicit Worker(const FetchOptions& o) : options(o) {
    multi = curl_multi_init();
    if (multi == nullptr) {
      Log("fetch: no libcurl multi handle; network fetches will fail");
      return;
    }
    try {
      thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
      // A system out of threads must not reach the frame's code as an exception: network
      // fetches fail as they do without a multi handle.
      Log("fetch: cannot start the network thread (", e.what(), "); network fetches will fail");
      curl_multi_cleanup(multi);
      multi = nullptr;
    }
  }

  ~Worker() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    if (multi != nullptr) curl_multi_wakeup(multi);
    if (thread.joinable()) thread.join();
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  // Frame side: queues a request; without a multi handle it fails at the next poll.
  void Start(std::uint64_t id, AddressCheck hop, SteadyClock::time_point started, size_t maxBytes) {
    {
      std::lock_guard lock(mutex);
      if (multi == nullptr) {
        finished.emplace_back(id, FetchResult{{}, "network fetch unavailable"});
        return;
      }
      requests.push_back({id, std::move(hop), started, maxBytes});
    }
    curl_multi_wakeup(multi);
  }

  // Frame side: drops a request nobody waits for.
  void Cancel(std::uint64_t id) {
    {
      std::lock_guard lock(mutex);
      cancels.push_back(id);
    }
    if (multi != nullptr) curl_multi_wakeup(multi);
  }

  // Frame side: the results completed since the last call.
  std::vector<std::pair<std::uint64_t, FetchResult>> TakeFinished() {
    std::lock_guard lock(mutex);
    return std::exchange(finished, {});
  }

  void Run() {
    for (;;) {
      std::vector<Request> starting;
      std::vector<std::uint64_t> cancelling;
      {
        std::lock_guard lock(mutex);
        if (stop) break;
        starting.swap(requests);
        cancelling.swap(cancels);
      }
      // Starts first, so that a fetch given up on right after it was asked for is dropped too.
      for (Request& request : starting) Begin(std::move(request));
      for (const std::uint64_t id : cancelling) {
        for (auto& t : transfers)
          if (t->id == id) Release(*t);
      }

      if (!transfers.empty()) {
        int running = 0;
        const CURLMcode code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) Log("fetch: libcurl multi error: ", curl_multi_strerror(code));
        // Messages are copied out first: removing a handle invalidates its message.
        std::vector<std::pair<Transfer*, CURLcode>> completed;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
          if (message->msg != CURLMSG_DONE) continue;
          void* user = nullptr;
          curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
          completed.emplace_back(static_cast<Transfer*>(user), message->data.result);
        }
        for (auto& [transfer, result] : completed) Complete(*transfer, result);
      }
      std::erase_if(transfers, [](const std::unique_ptr<Transfer>& t) { return t->finished; });

      long wait = IDLE_WAIT_MS;
      if (!transfers.empty()) {
        long suggested = -1;
        curl_multi_timeout(multi, &suggested);
        if (suggested >= 0) wait = std::min(wait, suggested);
      }
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
    }
    for (auto& t : transfers) Release(*t);
    transfers.clear();
  }

  void Post(Transfer& transfer, FetchResult result) {
    {
      std::lock_guard lock(mutex);
      finished.emplace_back(transfer.id, std::move(result));
    }
    Release(transfer);
  }

  void Begin(Request request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = request.id;
    transfer->hop = std::move(request.hop);
    transfer->maxBytes = request.maxBytes != 0 ? request.maxBytes : options.maxBytes;
    transfer->started = request.started;
    transfer->easy = curl_easy_init();
    Transfer& t = *transfer;
    transfers.push_back(std::move(transfer));
    if (t.easy == nullptr) return Post(t, {{}, "network fetch unavailable"});
    char* defaultCa = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CAINFO, &defaultCa) == CURLE_OK && defaultCa != nullptr)
      t.defaultCaFile = defaultCa;

    // libcurl never follows a redirect itself: each hop is checked here, against the same rules
    // as the first address, which its own protocol filter could not do for the host. A libcurl
    // that refuses any of these safety settings gets no fetch at all.
    const CURLcode safety[] = {
        curl_easy_setopt(t.easy, CURLOPT_FOLLOWLOCATION, 0L),
        curl_easy_setopt(t.easy, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects)),
        curl_easy_setopt(t.easy, CURLOPT_PROTOCOLS_STR,
                         options.allowLoopbackHttp ? "https,http" : "https"),
        curl_easy_setopt(t.easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYPEER, 1L),
        curl_easy_setopt(t.easy, CURLOPT_SSL_VERIFYHOST, 2L),
    };
    for (const CURLcode code : safety) {
      if (code != CURLE_OK)
        return Post(t, {{}, std::string("network fetch unavailable: ") + curl_easy_strerror(code)});
    }
    curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(t.easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(t.easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(t.easy, CURLOPT_USERAGENT, "Upward");
    curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(options.connectTimeout));
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, static_cast<void*>(&t));
    curl_easy_setopt(t.easy, CURLOPT_PRIVATE, static_cast<void*>(&t));
    curl_easy_setopt(t.easy, CURLOPT_ERRORBUFFER, t.errorText);
    StartHop(t);
  }

  // Starts the transfer's next request, or posts why it cannot.
  void StartHop(Transfer& t) {
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t.started);
    const auto left = options.totalTimeout - spent;
    if (left.count() <= 0) return Post(t, {{}, "timed out"});
    t.body.clear();
    t.overCap = false;
    t.errorText[0] = '\0';
    curl_easy_setopt(t.easy, CURLOPT_URL, t.hop.url.c_str());
    // Decided per hop, so a redirect away from the configured host is checked against the
    // system's authorities.
    const bool ownCa =
        !options.caFile.empty() && (options.caHost.empty() || IsCaHost(t.hop.url, options.caHost));
    if (ownCa) {
      // The authority's text as read at start: libcurl never opens the file itself, so nothing
      // put in its place later (a FIFO) can hold the worker.
      curl_blob blob{const_cast<char*>(options.caPem.data()), options.caPem.size(),
                     CURL_BLOB_COPY};
      curl_easy_setopt(t.easy, CURLOPT_CAINFO_BLOB, &blob);
      t.ownCaSet = true;
    } else if (t.ownCaSet) {
      // Back to libcurl's own authorities, which the blob overrode.
      curl_easy_setopt(t.easy, CURLOPT_CAINFO_BLOB, nullptr);
      if (!t.defaultCaFile.empty())
        curl_easy_setopt(t.easy, CURLOPT_CAINFO, t.defaultCaFile.c_str());
      t.ownCaSet = false;
    }
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, Millis(left));
    const CURLMcode code = curl_multi_add_handle(multi, t.easy);
    if (code != CURLM_OK)
      return Post(t, {{}, std::string("could not start: ") + curl_multi_strerror(code)});
    t.inMulti = true;
  }

  // Handles a finished request: a redirect starts the next one, anything else ends the fetch.
  void Complete(Transfer& t, CURLcode code) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    auto fail = [&](std::string why) { Post(t, {{}, std::move(why)}); };

    if (code != CURLE_OK) {
      if (status >= 400) return fail("HTTP " + std::to_string(status));
      if (t.overCap) return fail("reply over " + std::to_string(t.maxBytes) + " bytes");
      const std::string detail = t.errorText[0] != '\0' ? t.errorText : curl_easy_strerror(code);
      if (code == CURLE_OPERATION_TIMEDOUT) return fail("timed out: " + detail);
      return fail(detail);
    }

    if (status >= 300 && status < 400 && status != 304) {
      char* location = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
      if (location == nullptr)
        return fail("HTTP " + std::to_string(status) + " without a location");
      if (++t.redirects > options.maxRedirects)
        return fail("more than " + std::to_string(options.maxRedirects) + " redirects");
      AddressCheck next = CheckRedirect(t.hop, location, options.allowLoopbackHttp);
      if (!next.allowed()) return fail(next.refusal);
      curl_multi_remove_handle(multi, t.easy);
      t.inMulti = false;
      t.hop = std::move(next);
      StartHop(t);
      return;
    }
    if (status < 200 || status >= 300) return fail("HTTP " + std::to_string(status));
    Post(t, {std::move(t.body), {}});
  }

  // Takes the transfer out of libcurl and frees it.
  void Release(Transfer& t) {
    t.finished = true;
    if (t.easy == nullptr) return;
    if (t.inMulti) curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
    t.inMulti = false;
  }

  const FetchOptions options;
  CURLM* multi = nullptr;
  std::mutex mutex;
  std::vector<Request> requests;                                // frame → worker
  std::vector<std::uint64_t> cancels;                           // frame → worker
  std::vector<std::pair<std::uint64_t, FetchResult>> finished;  // worker → frame
  bool stop = false;
  std::vector<std::unique_ptr<Transfer>> transfers;  // the worker's own
  std::thread thread;
};

FetchService::FetchService(const DataFolder& data, FetchOptions options)
    : data_(&data), options_(std::move(options)) {
  InitCurlOnce();
  if (!options_.caFile.empty()) {
    std::string why;
    auto pem = ReadLocalFile(options_.caFile, MAX_CA_BYTES, &why);
    if (pem && !pem->empty()) {
      options_.caPem = std::move(*pem);
    } else {
      // Without it that host is checked against the system's authorities, as every other is.
      Log("fetch: the certificate authority ", options_.caFile, " is refused (",
          pem ? "empty" : why, "); it is not trusted");
      options_.caFile.clear();
      options_.caPem.clear();
    }
  }
}

FetchService::~FetchService() {
  for (Running& r : running_) r.operation->Cancel();
  running_.clear();
  worker_.reset();
}

std::shared_ptr<FetchOperation> FetchService::Get(std::string url, size_t maxBytes) {
  auto operation = std::make_shared<FetchOperation>(url);
  AddressCheck check = CheckAddress(url, options_.allowLoopbackHttp);
  if (!check.allowed()) {
    operation->Finish({{}, check.refusal});
    return operation;
  }
  if (!worker_) worker_ = std::make_unique<Worker>(options_);
  const std::uint64_t id = nextId_++;
  running_.push_back({id, operation});
  worker_->Start(id, std::move(check), SteadyClock::now(), maxBytes);
  return operation;
}

void FetchService::Poll(Scene& /*scene*/) { Pump(); }

void FetchService::Pump() {
  if (!worker_) return;
  // A fetch whose waiter gave up, or that nobody holds any more, stops using the network.
  std::erase_if(running_, [&](Running& r) {
    if (r.operation.use_count() == 1) r.operation->Cancel();
    if (!r.operation->IsDone()) return false;
    worker_->Cancel(r.id);
    return true;
  });
  for (auto& [id, result] : worker_->TakeFinished()) {
    auto it = std::find_if(running_.begin(), running_.end(),
                           [id = id](const Running& r) { return r.id == id; });
    if (it == running_.end()) continue;  // cancelled here while the worker finished it
    it->operation->Finish(std::move(result));
    running_.erase(it);
  }
}

}  // namespace upward
