#include "text/DatabaseManager.h"

#include <memory>

#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/net/FetchService.h"
#include "text/DataFile.h"
#include "text/Language.h"
#include "text/UiTextAutoSetup.h"

namespace upward {

int InitProgressList::Add(InitProgress callback) {
  const int id = nextId_++;
  callbacks_.emplace_back(id, std::move(callback));
  return id;
}

void InitProgressList::Remove(int id) {
  std::erase_if(callbacks_, [id](const auto& entry) { return entry.first == id; });
}

void InitProgressList::Notify(int percent) const {
  // A copy, so a callback may subscribe or leave while it is being told.
  const auto callbacks = callbacks_;
  for (const auto& [id, callback] : callbacks)
    if (callback) callback(percent);
}

Task DatabaseManager::Init(std::string filePath) {
  const std::uint64_t load = ++loadsStarted_;
  // The database could be destroyed while this runs on another component.
  const Ref<DatabaseManager> self(this);

  dbs.Clear();
  const std::string folder = filePath.empty() ? std::string(DEFAULT_DB_FOLDER) : filePath;
  // The service lives as long as the scene, and so longer than any task of it.
  FetchService* service = scene().GetSystem<FetchService>();
  DBPath = (service ? service->data().root() : std::string()) + folder;
  if (service == nullptr) {
    Log("text database: no fetch service; the previous texts stay");
    co_await NextPhysicsStep{};
    co_return;
  }
  // The folder is appended to the data folder's path, so relative to it the leading "/" goes.
  // Reads go through ReadData, never Get: nothing in an index or a folder name reaches the network.
  std::string relativeFolder = folder;
  while (!relativeFolder.empty() && relativeFolder.front() == '/') relativeFolder.erase(0, 1);

  // Named awaiters: GCC 12 releases the shared_ptr of an awaiter brace-initialised inside the
  // co_await expression twice when the read is already done (a use after free under ASan).
  OperationAwaiter<FetchOperation> indexRead{
      service->ReadData(relativeFolder + std::string(INDEX_FILE))};
  const FetchResult indexFile = co_await indexRead;
  indexRead.operation.reset();
  if (!self || !IsCurrentLoad(load)) co_return;
  if (!indexFile.ok()) Log("text database: index of ", folder, ": ", indexFile.error);

  // This load works from its own copy, so a later load emptying dbs cannot change its keys.
  const DbsIndex index = ParseDbsIndex(indexFile.text);
  dbs = index;
  const size_t total = index.size();
  size_t counter = 0;

  for (const DbsIndex::Entry& entry : index.entries()) {
    if (entry.file.empty()) continue;
    if (!IsSafeDataFileName(entry.file)) {
      Log("text database: ", folder, INDEX_FILE, ": file name of ", entry.key,
          " leaves the language folder; skipped");
      continue;
    }
    const std::string path = relativeFolder + entry.file;
    OperationAwaiter<FetchOperation> read{service->ReadData(path)};
    const FetchResult file = co_await read;
    read.operation.reset();
    if (!self || !IsCurrentLoad(load)) co_return;

    std::string why = file.error;
    std::optional<std::string> json;
    if (file.ok()) json = DecodeDataFile(file.text, &why);
    bool loaded = json.has_value();
    if (loaded && entry.key == COLLECTION_KEY) {
      std::optional<B_UIs> mapped = MapCollection(*json, &why);
      loaded = mapped.has_value();
      if (loaded) uis = std::move(*mapped);
    }

    if (loaded) {
      ++counter;
      // Whole numbers, so that 29 of 100 files reads 29 and never a rounding step below it.
      const int progress = static_cast<int>(counter * 100 / total);
      if (!initProgress.empty()) initProgress.Notify(progress);
    } else {
      Log("text database: ", path, ": ", why, "; the previous texts stay");
    }
    co_await NextPhysicsStep{};
    if (!self || !IsCurrentLoad(load)) co_return;
  }
  co_await NextPhysicsStep{};
}

std::string DatabaseManager::GetLabel(std::string_view labelKey) {
  return uis.GetContentByName(labelKey);
}

Component* DatabaseManager::LabelTaskOwner() {
  Component* owner = labelTaskOwner_.Get();
  return owner != nullptr ? owner : this;
}

}  // namespace upward
