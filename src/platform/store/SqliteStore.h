#pragma once
// The preference store kept in one SQLite file in the user's own folder.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/PreferenceStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace upward {

// An SQLite file in WAL mode with synchronous=NORMAL: each set is its own committed transaction
// (a few tens of microseconds), safe against the process being killed; Save() adds a synced
// checkpoint, safe against power loss. A damaged file is moved aside, never deleted, and the
// store starts afresh; any other failure to open is tried again before the store keeps its
// values in memory for the session. A file that can be read but not written is read, and every
// set or Save() tries it again (a bounded number of times); so does a store in memory that had no
// file to read. Values a failed write could not store are kept in memory and written with the
// next set or Save(). One copy of the game writes a store: the first to open it holds an
// advisory lock for the object's life, and a second copy reads the values and keeps its own in
// memory, telling the player they are not saved.
class SqliteStore final : public PreferenceStore {
 public:
  // The name of the store's file inside its folder.
  static constexpr const char* FILE_NAME = "prefs.sqlite";
  // The suffix of the file beside it that only carries the one writer's lock.
  static constexpr const char* LOCK_SUFFIX = ".lock";
  // How often in a session a store that cannot be written tries its file again.
  static constexpr int MAX_RECONNECTS = 64;

  // Opens or creates <folder>/prefs.sqlite, creating the folder; never null.
  static std::unique_ptr<SqliteStore> Open(const std::string& folder);
  // Opens the store in the per-user folder SDL gives for organisation and app; never null.
  static std::unique_ptr<SqliteStore> OpenDefault(const std::string& organisation,
                                                  const std::string& app);

  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int GetInt(std::string_view key, int defaultValue) override;
  void SetInt(std::string_view key, int value) override;
  std::string GetString(std::string_view key, std::string_view defaultValue) override;
  void SetString(std::string_view key, std::string_view value) override;
  std::string GetStringAtMost(std::string_view key, std::string_view defaultValue,
                              size_t maxBytes, bool* tooLong) override;
  bool HasKey(std::string_view key) override;
  void Save() override;
  void Transaction(const std::function<void()>& body) override;
  std::vector<StoredEntry> All() override;

  bool CanSave() const override;
  // False when the store could not use its file and lives in memory for this session.
  bool IsPersistent() const { return db_ != nullptr; }
  // True when another copy of the game holds the store: this one read its values and keeps its
  // own in memory, never writing them over the other's.
  bool HeldElsewhere() const { return heldElsewhere_; }
  // The store's file (also when it fell back to memory).
  const std::filesystem::path& file() const { return file_; }
  // How many values wait in memory for a write that failed to be retried.
  size_t UnsavedCount() const { return db_ != nullptr ? memory_.size() : 0; }

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  // One level of Transaction(): what to restore if its body throws.
  struct Level {
    std::map<std::string, StoredValue, std::less<>> memory;
    size_t groupSize = 0;
    bool savepointOpen = false;
  };

  explicit SqliteStore(std::filesystem::path file);

  // Opens the file at start: moves a damaged one aside, tries again after other failures, reads
  // one that cannot be written, and falls back to memory.
  void Connect();
  // Takes the lock that makes this copy of the game the store's one writer, for the object's
  // life; false when another copy holds it.
  bool TakeLock();
  // The store another copy holds: its values are read into memory, and the file left alone.
  void ReadHeldElsewhere();
  // Takes an opened connection; false (closed) when its statements cannot be prepared.
  bool Adopt(sqlite3* db, bool writable);
  // Opens the file again while it could not be written; true when it can be now.
  bool TryReconnect();
  bool PrepareAll();
  // Every value the file holds (none without a connection).
  void ReadFile(std::map<std::string, StoredValue, std::less<>>& out);
  void CloseDatabase();
  std::optional<StoredValue> Lookup(std::string_view key);
  void Set(std::string_view key, StoredValue value);
  bool Write(std::string_view key, const StoredValue& value);
  bool Run(sqlite3_stmt* statement);
  void RollbackIfOpen();
  bool FlushUnsaved();
  void FinishGroup(bool savepointOpen);
  void NoteWriteFailure(const std::string& what);
  void NoteWritesWork();

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  Statement select_, upsert_, all_, begin_, commit_, rollback_, savepoint_, release_, rollbackTo_;
  // In memory mode every value; otherwise the values a failed write left unsaved.
  std::map<std::string, StoredValue, std::less<>> memory_;
  std::vector<Level> levels_;
  // Every set of the outermost transaction in order, to keep the group whole if it cannot commit.
  std::vector<std::pair<std::string, StoredValue>> group_;
  bool groupFailed_ = false;
  bool saveAfterGroup_ = false;
  bool writesFailing_ = false;
  // The connection takes writes (false also while there is none).
  bool writable_ = false;
  // Without a connection: the file may be tried again, since nothing was read from it.
  bool canReconnect_ = false;
  int reconnectsLeft_ = MAX_RECONNECTS;
  bool heldElsewhere_ = false;
  // The open lock file while this copy holds the store, or -1.
  int lockFd_ = -1;
  std::string lastError_;
};

}  // namespace upward
