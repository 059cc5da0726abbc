#include "platform/store/SqliteStore.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/Log.h"

namespace upward {
namespace fs = std::filesystem;
namespace {

// Marks a file as ours, so a database of another layout is told apart from a fresh one.
constexpr int APPLICATION_ID = 0x55505744;  // "UPWD"
constexpr int SCHEMA_VERSION = 1;
// How long a statement waits for a lock held by another connection before it gives up.
constexpr int BUSY_TIMEOUT_MS = 100;

constexpr const char* CREATE_SCHEMA =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID;"
    "PRAGMA application_id = 1431328580;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(APPLICATION_ID == 1431328580);
static_assert(SCHEMA_VERSION == 1);

enum class OpenOutcome { OPENED, FAILED, BUSY };

struct Opened {
  OpenOutcome outcome = OpenOutcome::FAILED;
  sqlite3* db = nullptr;
  std::string reason;
};

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(fs::path path, const std::string& suffix) {
  path += suffix;
  return path;
}

bool IsBusy(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Ends an open attempt: closes the connection and says why it failed.
Opened Fail(sqlite3* db, int rc, std::string reason) {
  Opened out;
  out.outcome = IsBusy(rc) ? OpenOutcome::BUSY : OpenOutcome::FAILED;
  out.reason = std::move(reason);
  // A closing connection would checkpoint the log into the file and delete it; a file that
  // failed its checks is kept exactly as found.
  if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
  return out;
}

std::string Describe(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db != nullptr) {
    const std::string detail = sqlite3_errmsg(db);
    if (detail != text) text += ": " + detail;
  }
  return text;
}

// Runs a fixed statement and gives its first row's first column as text (empty if no row).
int QueryText(sqlite3* db, const char* sql, std::string& out, int* rowCount = nullptr) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) return rc;
  int rows = 0;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    if (rows++ == 0) {
      const auto* text = sqlite3_column_text(statement, 0);
      out.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                 static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
    }
  }
  sqlite3_finalize(statement);
  if (rowCount != nullptr) *rowCount = rows;
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryInt(sqlite3* db, const char* sql, std::int64_t& out) {
  std::string text;
  const int rc = QueryText(db, sql, text);
  if (rc == SQLITE_OK) out = std::strtoll(text.c_str(), nullptr, 10);
  return rc;
}

// True when the prefs table has exactly the columns this store writes.
bool HasOurTable(sqlite3* db, int& rc) {
  sqlite3_stmt* statement = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid",
                          -1, &statement, nullptr);
  if (rc != SQLITE_OK) return false;
  std::vector<std::string> columns;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* name = sqlite3_column_text(statement, 0);
    const auto* type = sqlite3_column_text(statement, 1);
    columns.push_back(std::string(name != nullptr ? reinterpret_cast<const char*>(name) : "") +
                      "/" + (type != nullptr ? reinterpret_cast<const char*>(type) : "") + "/" +
                      std::to_string(sqlite3_column_int(statement, 2)));
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) return false;
  rc = SQLITE_OK;
  return columns == std::vector<std::string>{"key/TEXT/1", "value//0"};
}

// Opens the file and proves it usable: a sound database, in WAL mode, with our layout (created
// when the database is empty).
Opened OpenDatabase(const fs::path& file) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot open: " + Describe(db, rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);

  std::string check;
  rc = QueryText(db, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot read: " + Describe(db, rc));
  if (check != "ok") {
    for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
    return Fail(db, SQLITE_CORRUPT, "integrity check failed: " + check);
  }

  std::int64_t objects = 0;
  std::int64_t applicationId = 0;
  std::int64_t version = 0;
  if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK ||
      (rc = QueryInt(db, "PRAGMA application_id", applicationId)) != SQLITE_OK ||
      (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK) {
    return Fail(db, rc, "cannot read the layout: " + Describe(db, rc));
  }
  const bool fresh = objects == 0 && applicationId == 0 && version == 0;
  if (!fresh && (applicationId != APPLICATION_ID || version != SCHEMA_VERSION)) {
    return Fail(db, SQLITE_CORRUPT,
                "not a preference store (application id " + std::to_string(applicationId) +
                    ", version " + std::to_string(version) + ")");
  }
  if (!fresh && !HasOurTable(db, rc)) {
    if (rc != SQLITE_OK) return Fail(db, rc, "cannot read the layout: " + Describe(db, rc));
    return Fail(db, SQLITE_CORRUPT, "the prefs table has another layout");
  }

  // Only a file proven ours is changed, so one moved aside is kept exactly as it was found.
  std::string mode;
  rc = QueryText(db, "PRAGMA journal_mode = WAL", mode);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot switch to WAL: " + Describe(db, rc));
  if (mode != "wal") return Fail(db, SQLITE_CANTOPEN, "cannot switch to WAL (mode " + mode + ")");
  rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot set synchronous: " + Describe(db, rc));
  if (fresh) {
    rc = sqlite3_exec(db, CREATE_SCHEMA, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      const std::string reason = "cannot create the table: " + Describe(db, rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return Fail(db, rc, reason);
    }
  }

  Opened out;
  out.outcome = OpenOutcome::OPENED;
  out.db = db;
  return out;
}

// Renames the file and its -wal/-shm/-journal companions to the first free "<file>.damaged-<n>".
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
  constexpr int MAX_DAMAGED = 10000;
  for (int n = 1; n <= MAX_DAMAGED; ++n) {
    const fs::path target = WithSuffix(file, ".damaged-" + std::to_string(n));
    bool taken = Exists(target);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      taken = taken || Exists(WithSuffix(target, suffix));
    }
    if (taken) continue;
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) {
      error = ec.message();
      return std::nullopt;
    }
    // A journal left beside a fresh file would be replayed into it, so the file is unusable
    // unless its companions move too.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      const fs::path companion = WithSuffix(file, suffix);
      if (!Exists(companion)) continue;
      fs::rename(companion, WithSuffix(target, suffix), ec);
      if (ec) {
        error = "cannot move " + companion.filename().string() + ": " + ec.message();
        return std::nullopt;
      }
    }
    return target;
  }
  error = "too many damaged copies";
  return std::nullopt;
}

// Makes the folder's entries (a newly created or renamed file) survive a power loss.
void SyncFolder(const fs::path& folder) {
#if defined(__unix__) || defined(__APPLE__)
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
#else
  (void)folder;
#endif
}

void BindText(sqlite3_stmt* statement, int index, std::string_view text, int& rc) {
  // An empty view may have no data pointer, which SQLite would store as NULL.
  static constexpr char EMPTY[] = "";
  rc = sqlite3_bind_text64(statement, index, text.data() != nullptr ? text.data() : EMPTY,
                           text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void Reset(sqlite3_stmt* statement) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

// The value in a column, or nullopt (logged) for one this store never writes.
std::optional<StoredValue> ColumnValue(sqlite3_stmt* statement, int column, std::string_view key) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
      const std::int64_t value = sqlite3_column_int64(statement, column);
      if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
        return StoredValue(static_cast<int>(value));
      }
      Log("preference store: \"", key, "\" holds ", value, ", outside 32 bits; read as absent");
      return std::nullopt;
    }
    case SQLITE_TEXT: {
      const auto* text = sqlite3_column_text(statement, column);
      return StoredValue(std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                                     static_cast<size_t>(sqlite3_column_bytes(statement, column))));
    }
    default:
      Log("preference store: \"", key, "\" holds neither an int nor a string; read as absent");
      return std::nullopt;
  }
}

}  // namespace

void SqliteStore::StatementDeleter::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqliteStore::SqliteStore(fs::path file, sqlite3* db) : file_(std::move(file)), db_(db) {}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& folder) {
  const fs::path dir(folder);
  const fs::path file = dir / FILE_NAME;
  auto inMemory = [&file](const std::string& why) {
    Log("preference store: ", why, "; keeping values in memory for this session");
    return std::unique_ptr<SqliteStore>(new SqliteStore(file, nullptr));
  };

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return inMemory("cannot create the folder " + dir.string() + " (" + ec.message() + ")");

  for (int attempt = 0;; ++attempt) {
    const bool existed = Exists(file);
    Opened opened = OpenDatabase(file);
    if (opened.outcome == OpenOutcome::OPENED) {
      std::unique_ptr<SqliteStore> store(new SqliteStore(file, opened.db));
      if (store->PrepareAll()) return store;
      const std::string reason =
          "cannot prepare statements on " + file.string() + " (" + sqlite3_errmsg(store->db_) + ")";
      store->CloseDatabase();
      return inMemory(reason);
    }
    // A file another program holds is not damaged; it stays where it is.
    if (opened.outcome == OpenOutcome::BUSY) {
      return inMemory(file.string() + " is in use (" + opened.reason + ")");
    }
    if (!existed) return inMemory("cannot create " + file.string() + " (" + opened.reason + ")");
    if (attempt > 0) {
      return inMemory("a fresh " + file.string() + " is unusable too (" + opened.reason + ")");
    }
    std::string error;
    const auto aside = MoveAside(file, error);
    if (!aside) {
      return inMemory(file.string() + " is unusable (" + opened.reason +
                      ") and cannot be moved aside (" + error + ")");
    }
    Log("preference store: ", file.string(), " is unusable (", opened.reason, "); kept as ",
        aside->filename().string(), ", starting with defaults");
  }
}

std::unique_ptr<SqliteStore> SqliteStore::OpenDefault(const std::string& organisation,
                                                      const std::string& app) {
  char* folder = SDL_GetPrefPath(organisation.c_str(), app.c_str());
  if (folder == nullptr) {
    Log("preference store: no per-user folder (", SDL_GetError(),
        "); keeping values in memory for this session");
    return std::unique_ptr<SqliteStore>(new SqliteStore(fs::path(FILE_NAME), nullptr));
  }
  const std::string path(folder);
  SDL_free(folder);
  return Open(path);
}

SqliteStore::~SqliteStore() {
  if (db_ != nullptr && !memory_.empty() && !FlushUnsaved()) {
    Log("preference store: ", memory_.size(), " values could not be written to ", file_.string(),
        " and are lost");
  }
  CloseDatabase();
}

void SqliteStore::CloseDatabase() {
  for (Statement* statement : {&select_, &upsert_, &all_, &begin_, &commit_, &rollback_,
                               &savepoint_, &release_, &rollbackTo_}) {
    statement->reset();
  }
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqliteStore::PrepareAll() {
  const std::pair<Statement*, const char*> statements[] = {
      {&select_, "SELECT value FROM prefs WHERE key = ?1"},
      {&upsert_,
       "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
       "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
      {&all_, "SELECT key, value FROM prefs ORDER BY key"},
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&savepoint_, "SAVEPOINT upward_group"},
      {&release_, "RELEASE upward_group"},
      {&rollbackTo_, "ROLLBACK TO upward_group"},
  };
  for (const auto& [statement, sql] : statements) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
        SQLITE_OK) {
      return false;
    }
    statement->reset(prepared);
  }
  return true;
}

std::optional<StoredValue> SqliteStore::Lookup(std::string_view key) {
  if (const auto it = memory_.find(key); it != memory_.end()) return it->second;
  if (db_ == nullptr) return std::nullopt;
  sqlite3_stmt* statement = select_.get();
  int rc = SQLITE_OK;
  BindText(statement, 1, key, rc);
  std::optional<StoredValue> out;
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    out = ColumnValue(statement, 0, key);
  } else if (rc != SQLITE_DONE) {
    Log("preference store: cannot read \"", key, "\" (", Describe(db_, rc), "); using the default");
  }
  Reset(statement);
  return out;
}

int SqliteStore::GetInt(std::string_view key, int defaultValue) {
  const auto value = Lookup(key);
  const int* number = value ? std::get_if<int>(&*value) : nullptr;
  return number != nullptr ? *number : defaultValue;
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) {
  auto value = Lookup(key);
  std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text != nullptr ? std::move(*text) : std::string(defaultValue);
}

bool SqliteStore::HasKey(std::string_view key) { return Lookup(key).has_value(); }

void SqliteStore::SetInt(std::string_view key, int value) { Set(key, StoredValue(value)); }

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  Set(key, StoredValue(std::string(value)));
}

void SqliteStore::Set(std::string_view key, StoredValue value) {
  if (db_ == nullptr) {
    memory_.insert_or_assign(std::string(key), std::move(value));
    return;
  }
  if (!levels_.empty()) {
    group_.emplace_back(std::string(key), value);
    if (!groupFailed_) {
      if (Write(key, value)) {
        // The database now holds the newer value; an older unsaved one must not shadow it.
        if (const auto it = memory_.find(key); it != memory_.end()) memory_.erase(it);
        return;
      }
      groupFailed_ = true;
      NoteWriteFailure("\"" + std::string(key) + "\"");
    }
    memory_.insert_or_assign(std::string(key), std::move(value));
    return;
  }
  if (memory_.empty()) {
    if (Write(key, value)) {
      NoteWritesWork();
      return;
    }
    NoteWriteFailure("\"" + std::string(key) + "\"");
    memory_.insert_or_assign(std::string(key), std::move(value));
    return;
  }
  // Earlier values are still unsaved: write them with this one.
  memory_.insert_or_assign(std::string(key), std::move(value));
  if (FlushUnsaved()) {
    NoteWritesWork();
  } else {
    NoteWriteFailure("\"" + std::string(key) + "\"");
  }
}

bool SqliteStore::Write(std::string_view key, const StoredValue& value) {
  sqlite3_stmt* statement = upsert_.get();
  int rc = SQLITE_OK;
  BindText(statement, 1, key, rc);
  if (rc == SQLITE_OK) {
    if (const int* number = std::get_if<int>(&value)) {
      rc = sqlite3_bind_int(statement, 2, *number);
    } else {
      BindText(statement, 2, std::get<std::string>(value), rc);
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) lastError_ = Describe(db_, rc);
  Reset(statement);
  return rc == SQLITE_DONE;
}

bool SqliteStore::Run(sqlite3_stmt* statement) {
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) lastError_ = Describe(db_, rc);
  sqlite3_reset(statement);
  return rc == SQLITE_DONE;
}

void SqliteStore::RollbackIfOpen() {
  if (sqlite3_get_autocommit(db_) == 0) Run(rollback_.get());
}

bool SqliteStore::FlushUnsaved() {
  if (db_ == nullptr || memory_.empty()) return true;
  if (!Run(begin_.get())) return false;
  for (const auto& [key, value] : memory_) {
    if (!Write(key, value)) {
      RollbackIfOpen();
      return false;
    }
  }
  if (!Run(commit_.get())) {
    RollbackIfOpen();
    return false;
  }
  memory_.clear();
  return true;
}

void SqliteStore::Transaction(const std::function<void()>& body) {
  if (!body) return;
  Level level;
  level.memory = memory_;
  level.groupSize = group_.size();
  if (db_ != nullptr && !groupFailed_) {
    level.savepointOpen = Run(savepoint_.get());
    if (!level.savepointOpen) {
      groupFailed_ = true;
      NoteWriteFailure("a group of values");
    }
  }
  levels_.push_back(std::move(level));

  try {
    body();
  } catch (...) {
    Level& top = levels_.back();
    // After a failed statement SQLite may already have ended the whole transaction.
    if (top.savepointOpen && sqlite3_get_autocommit(db_) == 0) {
      Run(rollbackTo_.get());
      Run(release_.get());
    }
    memory_ = std::move(top.memory);
    group_.resize(top.groupSize);
    levels_.pop_back();
    if (levels_.empty()) FinishGroup(false);
    throw;
  }

  const bool savepointOpen = levels_.back().savepointOpen;
  levels_.pop_back();
  if (!levels_.empty()) {
    if (savepointOpen && !groupFailed_ && !Run(release_.get())) {
      groupFailed_ = true;
      NoteWriteFailure("a group of values");
    }
    return;
  }
  FinishGroup(savepointOpen);
}

void SqliteStore::FinishGroup(bool savepointOpen) {
  if (db_ != nullptr) {
    bool committed = !groupFailed_ && (!savepointOpen || Run(release_.get()));
    if (!committed) {
      if (!groupFailed_) NoteWriteFailure("a group of values");
      RollbackIfOpen();
      // Keep the group whole in memory; it is written again as one transaction.
      for (auto& [key, value] : group_) memory_.insert_or_assign(std::move(key), std::move(value));
    } else if (!memory_.empty()) {
      if (FlushUnsaved()) NoteWritesWork();
    } else if (savepointOpen) {
      NoteWritesWork();
    }
  }
  group_.clear();
  groupFailed_ = false;
  if (saveAfterGroup_) {
    saveAfterGroup_ = false;
    Save();
  }
}

void SqliteStore::Save() {
  if (db_ == nullptr) {
    Log("preference store: values are kept in memory only; nothing to save");
    return;
  }
  // A checkpoint cannot take in an open group; it follows the group's commit.
  if (!levels_.empty()) {
    saveAfterGroup_ = true;
    return;
  }
  if (!memory_.empty()) {
    if (FlushUnsaved()) {
      NoteWritesWork();
    } else {
      NoteWriteFailure(std::to_string(memory_.size()) + " unsaved values");
    }
  }
  int logFrames = 0;
  int checkpointed = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &checkpointed);
  if (rc != SQLITE_OK || checkpointed < logFrames) {
    Log("preference store: checkpoint of ", file_.string(), " incomplete (", Describe(db_, rc),
        ", ", checkpointed, " of ", logFrames, " frames)");
  }
  SyncFolder(file_.parent_path());
}

std::vector<StoredEntry> SqliteStore::All() {
  std::map<std::string, StoredValue, std::less<>> merged;
  if (db_ != nullptr) {
    sqlite3_stmt* statement = all_.get();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(statement, 0);
      std::string key(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                      static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      if (auto value = ColumnValue(statement, 1, key)) {
        merged.insert_or_assign(std::move(key), std::move(*value));
      }
    }
    if (rc != SQLITE_DONE) Log("preference store: cannot list values (", Describe(db_, rc), ")");
    sqlite3_reset(statement);
  }
  for (const auto& [key, value] : memory_) merged.insert_or_assign(key, value);
  std::vector<StoredEntry> out;
  out.reserve(merged.size());
  for (auto& [key, value] : merged) out.push_back(StoredEntry{key, std::move(value)});
  return out;
}

void SqliteStore::NoteWriteFailure(const std::string& what) {
  if (writesFailing_) return;
  writesFailing_ = true;
  Log("preference store: cannot write ", what, " to ", file_.string(), " (", lastError_,
      "); kept in memory and written again with the next set or save");
}

void SqliteStore::NoteWritesWork() {
  if (!writesFailing_) return;
  writesFailing_ = false;
  Log("preference store: writes to ", file_.string(), " work again; unsaved values written");
}

}  // namespace upward
