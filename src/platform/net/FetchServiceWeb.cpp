// The fetch service in the browser: network GETs go through the browser's own fetch
// (emscripten_fetch), which follows redirects itself and keeps the page's same-origin and mixed
// content rules; the address rules and the size cap are ours, as in the native build.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/net/FetchAddress.h"
#include "platform/net/FetchService.h"

// emscripten_fetch_close frees a fetch still in flight without stopping its request, whose
// handlers then write into the freed memory and call back with it when the reply comes: the
// request is aborted first, which ends it without another callback.
// clang-format off
EM_JS(void, upward_fetch_abort, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (xhr) xhr.abort();
});
// clang-format on

namespace upward {

namespace {

// One GET in the browser; the browser calls back into it on the main thread between frames.
struct WebTransfer {
  emscripten_fetch_t* fetch = nullptr;
  size_t maxBytes = 0;
  // Set by the browser's callbacks, which run on the main thread between frames.
  bool done = false;
  bool overCap = false;
  FetchResult result;

  static WebTransfer& Of(emscripten_fetch_t* fetch) {
    return *static_cast<WebTransfer*>(fetch->userData);
  }

  static void OnSuccess(emscripten_fetch_t* fetch) {
    WebTransfer& self = Of(fetch);
    const auto bytes = static_cast<size_t>(fetch->numBytes);
    if (bytes > self.maxBytes) {
      self.result = {{}, "reply over " + std::to_string(self.maxBytes) + " bytes"};
    } else if (fetch->status < 200 || fetch->status >= 300) {
      self.result = {{}, "HTTP " + std::to_string(fetch->status)};
    } else {
      self.result = {std::string(fetch->data, bytes), {}};
    }
    self.done = true;
  }

  static void OnError(emscripten_fetch_t* fetch) {
    WebTransfer& self = Of(fetch);
    if (self.overCap) {
      self.result = {{}, "reply over " + std::to_string(self.maxBytes) + " bytes"};
    } else if (fetch->status >= 400) {
      self.result = {{}, "HTTP " + std::to_string(fetch->status)};
    } else {
      self.result = {{}, fetch->statusText[0] != '\0' ? fetch->statusText : "network error"};
    }
    self.done = true;
  }

  // A reply that announces more than the cap is dropped before its body arrives.
  static void OnProgress(emscripten_fetch_t* fetch) {
    WebTransfer& self = Of(fetch);
    if (fetch->totalBytes > self.maxBytes || fetch->dataOffset + fetch->numBytes > self.maxBytes)
      self.overCap = true;
  }
};

}  // namespace

// The browser needs no thread of ours: the worker is the table of GETs in flight.
struct FetchService::Worker {
  std::unordered_map<std::uint64_t, std::unique_ptr<WebTransfer>> transfers;

  // Closing a fetch still in flight aborts it; its callbacks do not run afterwards.
  void Close(std::uint64_t id) {
    auto it = transfers.find(id);
    if (it == transfers.end()) return;
    if (emscripten_fetch_t* fetch = it->second->fetch) {
      if (!it->second->done) upward_fetch_abort(fetch->id);
      emscripten_fetch_close(fetch);
    }
    transfers.erase(it);
  }
};

FetchService::FetchService(const DataFolder& data, FetchOptions options)
    : data_(&data), options_(options) {}

FetchService::~FetchService() {
  for (Running& r : running_) {
    r.operation->Cancel();
    if (worker_ != nullptr) worker_->Close(r.id);
  }
  running_.clear();
}

std::shared_ptr<FetchOperation> FetchService::Get(std::string url, size_t maxBytes) {
  auto operation = std::make_shared<FetchOperation>(url);
  AddressCheck check = CheckAddress(url, options_.allowLoopbackHttp);
  if (!check.allowed()) {
    operation->Finish({{}, check.refusal});
    return operation;
  }
  if (worker_ == nullptr) worker_ = std::make_unique<Worker>();
  auto transfer = std::make_unique<WebTransfer>();
  transfer->maxBytes = maxBytes != 0 ? maxBytes : options_.maxBytes;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  // REPLACE skips the look in the browser's IndexedDB cache that would come first: the request
  // starts at once, so a close is never between that look and the request it starts.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = static_cast<unsigned>(std::max<int64_t>(options_.totalTimeout.count(), 1));
  attr.userData = transfer.get();
  attr.onsuccess = &WebTransfer::OnSuccess;
  attr.onerror = &WebTransfer::OnError;
  attr.onprogress = &WebTransfer::OnProgress;
  transfer->fetch = emscripten_fetch(&attr, check.url.c_str());
  if (transfer->fetch == nullptr) {
    operation->Finish({{}, "network fetch unavailable"});
    return operation;
  }
  const std::uint64_t id = nextId_++;
  worker_->transfers.emplace(id, std::move(transfer));
  running_.push_back({id, operation});
  return operation;
}

void FetchService::Poll(Scene& /*scene*/) { Pump(); }

void FetchService::Pump() {
  if (worker_ == nullptr) return;
  std::erase_if(running_, [this](Running& r) {
    if (r.operation.use_count() == 1) r.operation->Cancel();
    auto it = worker_->transfers.find(r.id);
    if (it == worker_->transfers.end()) return true;
    WebTransfer& t = *it->second;
    if (!r.operation->IsDone()) {
      if (t.overCap && !t.done) {
        r.operation->Finish({{}, "reply over " + std::to_string(t.maxBytes) + " bytes"});
      } else if (t.done) {
        r.operation->Finish(std::move(t.result));
      } else {
        return false;
      }
    }
    worker_->Close(r.id);
    return true;
  });
}

}  // namespace upward
