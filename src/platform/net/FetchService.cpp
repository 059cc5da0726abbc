#include "platform/net/FetchService.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/Log.h"
#include "platform/net/FetchAddress.h"

namespace upward {
namespace {

using SteadyClock = std::chrono::steady_clock;

CURLM* AsMulti(void* multi) { return static_cast<CURLM*>(multi); }

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) Log("fetch: libcurl did not start: ", curl_easy_strerror(code));
  });
}

long Millis(std::chrono::milliseconds ms) {
  return static_cast<long>(std::max<int64_t>(ms.count(), 1));
}

}  // namespace

struct FetchService::Transfer {
  std::shared_ptr<FetchOperation> operation;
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

FetchService::FetchService(const DataFolder& data, FetchOptions options)
    : data_(&data), options_(options) {
  InitCurlOnce();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) Log("fetch: no libcurl multi handle; network fetches will fail");
}

FetchService::~FetchService() {
  for (auto& transfer : transfers_) {
    transfer->operation->Cancel();
    Release(*transfer);
  }
  transfers_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(AsMulti(multi_));
}

std::shared_ptr<FetchOperation> FetchService::Start(std::string urlOrDataPath) {
  if (IsAddress(urlOrDataPath)) return Get(std::move(urlOrDataPath));
  return ReadData(std::move(urlOrDataPath));
}

std::shared_ptr<FetchOperation> FetchService::ReadData(std::string relativePath) {
  auto operation = std::make_shared<FetchOperation>(relativePath);
  std::string error;
  if (auto text = data_->Read(relativePath, &error, options_.maxDataBytes)) {
    operation->Finish({std::move(*text), {}});
  } else {
    operation->Finish({{}, error.empty() ? relativePath + ": unreadable" : error});
  }
  return operation;
}

std::shared_ptr<FetchOperation> FetchService::Get(std::string url) {
  auto operation = std::make_shared<FetchOperation>(url);
  AddressCheck check = CheckAddress(url, options_.allowLoopbackHttp);
  if (!check.allowed()) {
    operation->Finish({{}, check.refusal});
    return operation;
  }
  CURL* easy = multi_ != nullptr ? curl_easy_init() : nullptr;
  if (easy == nullptr) {
    operation->Finish({{}, "network fetch unavailable"});
    return operation;
  }

  auto transfer = std::make_unique<Transfer>();
  transfer->operation = operation;
  transfer->easy = easy;
  transfer->hop = std::move(check);
  transfer->maxBytes = options_.maxBytes;
  transfer->started = SteadyClock::now();

  // libcurl never follows a redirect itself: each hop is checked here, against the same rules
  // as the first address, which its own protocol filter could not do for the host. A libcurl
  // that refuses any of these safety settings gets no fetch at all.
  const CURLcode safety[] = {
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L),
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options_.maxRedirects)),
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                       options_.allowLoopbackHttp ? "https,http" : "https"),
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"),
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L),
  };
  for (const CURLcode code : safety) {
    if (code != CURLE_OK) {
      curl_easy_cleanup(easy);
      operation->Finish(
          {{}, std::string("network fetch unavailable: ") + curl_easy_strerror(code)});
      return operation;
    }
  }
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Upward");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Millis(options_.connectTimeout));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(transfer.get()));
  curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(transfer.get()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);

  if (StartHop(*transfer)) {
    transfers_.push_back(std::move(transfer));
  } else {
    Release(*transfer);
  }
  return operation;
}

bool FetchService::StartHop(Transfer& transfer) {
  const auto spent =
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - transfer.started);
  const auto left = options_.totalTimeout - spent;
  if (left.count() <= 0) {
    transfer.operation->Finish({{}, "timed out"});
    return false;
  }
  transfer.body.clear();
  transfer.overCap = false;
  transfer.errorText[0] = '\0';
  curl_easy_setopt(transfer.easy, CURLOPT_URL, transfer.hop.url.c_str());
  curl_easy_setopt(transfer.easy, CURLOPT_TIMEOUT_MS, Millis(left));
  const CURLMcode code = curl_multi_add_handle(AsMulti(multi_), transfer.easy);
  if (code != CURLM_OK) {
    transfer.operation->Finish({{}, std::string("could not start: ") + curl_multi_strerror(code)});
    return false;
  }
  transfer.inMulti = true;
  return true;
}

void FetchService::Release(Transfer& transfer) {
  if (transfer.easy == nullptr) return;
  if (transfer.inMulti) curl_multi_remove_handle(AsMulti(multi_), transfer.easy);
  curl_easy_cleanup(transfer.easy);
  transfer.easy = nullptr;
  transfer.inMulti = false;
  transfer.finished = true;
}

void FetchService::Poll(Scene& /*scene*/) { Pump(); }

void FetchService::Pump() {
  // A fetch whose waiter gave up, or that nobody holds any more, stops using the network now.
  for (auto& transfer : transfers_) {
    if (transfer->operation.use_count() == 1) transfer->operation->Cancel();
    if (transfer->operation->IsDone()) Release(*transfer);
  }

  if (multi_ != nullptr && !transfers_.empty()) {
    int running = 0;
    const CURLMcode code = curl_multi_perform(AsMulti(multi_), &running);
    if (code != CURLM_OK) Log("fetch: libcurl multi error: ", curl_multi_strerror(code));

    // Messages are copied out first: removing a handle invalidates its message.
    std::vector<std::pair<Transfer*, CURLcode>> completed;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(AsMulti(multi_), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      void* user = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &user);
      completed.emplace_back(static_cast<Transfer*>(user), message->data.result);
    }
    for (auto& [transfer, result] : completed) Complete(*transfer, result);
  }

  std::erase_if(transfers_, [](const std::unique_ptr<Transfer>& t) { return t->finished; });
}

void FetchService::Complete(Transfer& transfer, int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  auto fail = [&](std::string why) {
    transfer.operation->Finish({{}, std::move(why)});
    Release(transfer);
  };

  if (code != CURLE_OK) {
    if (status >= 400) return fail("HTTP " + std::to_string(status));
    if (transfer.overCap) return fail("reply over " + std::to_string(transfer.maxBytes) + " bytes");
    const std::string detail =
        transfer.errorText[0] != '\0' ? transfer.errorText : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) return fail("timed out: " + detail);
    return fail(detail);
  }

  if (status >= 300 && status < 400 && status != 304) {
    char* location = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) return fail("HTTP " + std::to_string(status) + " without a location");
    if (++transfer.redirects > options_.maxRedirects) {
      return fail("more than " + std::to_string(options_.maxRedirects) + " redirects");
    }
    AddressCheck next = CheckRedirect(transfer.hop, location, options_.allowLoopbackHttp);
    if (!next.allowed()) return fail(next.refusal);
    curl_multi_remove_handle(AsMulti(multi_), transfer.easy);
    transfer.inMulti = false;
    transfer.hop = std::move(next);
    if (!StartHop(transfer)) Release(transfer);
    return;
  }
  if (status < 200 || status >= 300) return fail("HTTP " + std::to_string(status));

  transfer.operation->Finish({std::move(transfer.body), {}});
  Release(transfer);
}

OperationAwaiter<FetchOperation> Fetch(FetchService& service, std::string urlOrDataPath) {
  return {service.Start(std::move(urlOrDataPath))};
}

}  // namespace upward
