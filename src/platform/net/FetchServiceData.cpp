// The half of the fetch service that every build shares: data-folder reads, and the choice
// between them and a network GET. The network half is FetchService.cpp (libcurl) or
// FetchServiceWeb.cpp (the browser's fetch).
#include "platform/net/FetchAddress.h"
#include "platform/net/FetchService.h"

namespace upward {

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

OperationAwaiter<FetchOperation> Fetch(FetchService& service, std::string urlOrDataPath) {
  return {service.Start(std::move(urlOrDataPath))};
}

}  // namespace upward
