// The fetch service in the browser: network GETs go through the browser's own fetch
// (emscripten_fetch), which follows redirects itself and keeps the page's same-origin and mixed
// content rules; the address rules and the size cap are ours, as in the native build.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"
#include "platform/net/FetchAddress.h"
#include "platform/net/FetchService.h"

namespace upward {

struct FetchService::Transfer {
  std::shared_ptr<FetchOperation> operation;
  emscripten_fetch_t* fetch = nullptr;
  size_t maxBytes = 0;
  // Set by the browser's callbacks, which run on the main thread between frames.
  bool done = false;
  bool overCap = false;
  FetchResult result;
  bool finished = false;

  static Transfer& Of(emscripten_fetch_t* fetch) {
    return *static_cast<Transfer*>(fetch->userData);
  }

  static void OnSuccess(emscripten_fetch_t* fetch) {
    Transfer& self = Of(fetch);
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
    Transfer& self = Of(fetch);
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
    Transfer& self = Of(fetch);
    if (fetch->totalBytes > self.maxBytes || fetch->dataOffset + fetch->numBytes > self.maxBytes)
      self.overCap = true;
  }
};

FetchService::FetchService(const DataFolder& data, FetchOptions options)
    : data_(&data), options_(options) {}

FetchService::~FetchService() {
  for (auto& transfer : transfers_) {
    transfer->operation->Cancel();
    Release(*transfer);
  }
  transfers_.clear();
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
  auto transfer = std::make_unique<Transfer>();
  transfer->operation = operation;
  transfer->maxBytes = options_.maxBytes;

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned>(std::max<int64_t>(options_.totalTimeout.count(), 1));
  attr.userData = transfer.get();
  attr.onsuccess = &Transfer::OnSuccess;
  attr.onerror = &Transfer::OnError;
  attr.onprogress = &Transfer::OnProgress;
  transfer->fetch = emscripten_fetch(&attr, check.url.c_str());
  if (transfer->fetch == nullptr) {
    operation->Finish({{}, "network fetch unavailable"});
    return operation;
  }
  transfers_.push_back(std::move(transfer));
  return operation;
}

void FetchService::Release(Transfer& transfer) {
  // Closing a fetch still in flight aborts it; its callbacks do not run afterwards.
  if (transfer.fetch != nullptr) emscripten_fetch_close(transfer.fetch);
  transfer.fetch = nullptr;
  transfer.finished = true;
}

void FetchService::Poll(Scene& /*scene*/) { Pump(); }

void FetchService::Pump() {
  for (auto& transfer : transfers_) {
    if (transfer->operation.use_count() == 1) transfer->operation->Cancel();
    if (transfer->operation->IsDone()) {
      Release(*transfer);
    } else if (transfer->overCap && !transfer->done) {
      transfer->operation->Finish(
          {{}, "reply over " + std::to_string(transfer->maxBytes) + " bytes"});
      Release(*transfer);
    } else if (transfer->done) {
      transfer->operation->Finish(std::move(transfer->result));
      Release(*transfer);
    }
  }
  std::erase_if(transfers_, [](const std::unique_ptr<Transfer>& t) { return t->finished; });
}

OperationAwaiter<FetchOperation> Fetch(FetchService& service, std::string urlOrDataPath) {
  return {service.Start(std::move(urlOrDataPath))};
}

}  // namespace upward
