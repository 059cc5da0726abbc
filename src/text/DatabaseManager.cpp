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

namespace {

// The file at a data-folder path, read through the scene's fetch service; empty text and an
// error when there is no service. Data-folder reads never touch the network.
std::shared_ptr<FetchOperation> ReadDataFile(Scene& scene, const std::string& path) {
  FetchService* fetch = scene.GetSystem<FetchService>();
  return fetch ? fetch->ReadData(path) : nullptr;
}

}  // namespace

Task DatabaseManager::Init(std::string filePath) {
  const std::uint64_t load = ++loadsStarted_;
  // The database could be destroyed while this runs on another component.
  const Ref<DatabaseManager> self(this);

  dbs.Clear();
  const std::string folder = filePath.empty() ? std::string(DEFAULT_DB_FOLDER) : filePath;
  const FetchService* service = scene().GetSystem<FetchService>();
  DBPath = (service ? service->data().root() : std::string()) + folder;
  // The folder is appended to the data folder's path, so relative to it the leading "/" goes.
  std::string relativeFolder = folder;
  while (!relativeFolder.empty() && relativeFolder.front() == '/') relativeFolder.erase(0, 1);

  FetchResult indexFile;
  if (auto op = ReadDataFile(scene(), relativeFolder + std::string(INDEX_FILE))) {
    indexFile = co_await OperationAwaiter<FetchOperation>{op};
  } else {
    indexFile.error = "no fetch service";
  }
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
    FetchResult file;
    if (auto op = ReadDataFile(scene(), path)) {
      file = co_await OperationAwaiter<FetchOperation>{op};
    } else {
      file.error = "no fetch service";
    }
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
