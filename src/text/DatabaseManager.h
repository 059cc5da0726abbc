#pragma once
// The text database: loads the texts of one language folder and answers labels by key.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Ref.h"
#include "platform/SingletonComponent.h"
#include "platform/Task.h"
#include "text/B_UIs.h"
#include "text/DbsIndex.h"

namespace upward {

class UiTextAutoSetup;

// Told the percentage (0 to 100) of data files loaded so far.
using InitProgress = std::function<void(int percent)>;

// A list of progress callbacks that can be subscribed to and left.
class InitProgressList {
 public:
  // Subscribes callback; the id it returns removes it again.
  int Add(InitProgress callback);
  // Unsubscribes the callback with this id; an unknown id is ignored.
  void Remove(int id);
  bool empty() const { return callbacks_.empty(); }
  // Calls every callback subscribed now, in subscription order.
  void Notify(int percent) const;

 private:
  std::vector<std::pair<int, InitProgress>> callbacks_;
  int nextId_ = 1;
};

class DatabaseManager : public SingletonComponent<DatabaseManager> {
 public:
  // The record type whose file the load maps onto the collection.
  static constexpr std::string_view COLLECTION_KEY = B_UIs::RECORD_NAME;
  // The index file every language folder holds.
  static constexpr std::string_view INDEX_FILE = DBS_INDEX_FILE;

  // Loads the texts of a language folder ("" for the default folder) as a frame task; the caller
  // runs it inside its own task and waits for it. The new collection replaces the current one
  // only when it could be read whole; of two overlapping loads the one started last wins.
  Task Init(std::string filePath);

  // The text for a label key; the key itself before any load or when no entry has it.
  std::string GetLabel(std::string_view labelKey);

  // The component the labels' frame tasks run on: the one given, else this database.
  Component* LabelTaskOwner();
  // Gives the labels' frame tasks an owner that outlives hidden screens (the game controller).
  void SetLabelTaskOwner(Component* owner) { labelTaskOwner_ = owner; }

  DbsIndex dbs;                              // index of the folder the last load started on
  std::string DBPath;                        // data folder path + folder of the last load
  std::vector<Ref<UiTextAutoSetup>> labels;  // every label that has registered itself
  B_UIs uis;                                 // the current text collection
  InitProgressList initProgress;             // told the progress of each load

 private:
  bool IsCurrentLoad(std::uint64_t load) const { return load == loadsStarted_; }

  std::uint64_t loadsStarted_ = 0;
  Ref<Component> labelTaskOwner_;
};

}  // namespace upward
