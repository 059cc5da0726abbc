#include "platform/store/SqliteStore.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "platform/LocalFile.h"
#include "platform/Log.h"

namespace upward {
namespace fs = std::filesystem;
namespace {

// Marks a file as ours, so a database of another layout is told apart from a fresh one.
constexpr int APPLICATION_ID = 0x55505744;  // "UPWD"
constexpr int SCHEMA_VERSION = 1;
// How long a statement waits for a lock held by another connection before it gives up.
constexpr int BUSY_TIMEOUT_MS = 100;

// How long opening waits for another connection's lock: long enough for other launches that
// create or check the same file at the same moment to finish on a loaded machine (six of them
// have kept one waiting past a second, which then lost its session), short enough that a file
// another program holds does not stall a start for long.
constexpr int OPEN_BUSY_TIMEOUT_MS = 5000;
// The pause between two tries of the switch to WAL while another connection holds the file.
constexpr int JOURNAL_RETRY_MS = 5;
// How often the open is tried before the store settles for memory: one I/O error while the file
// is created or checked must not cost the session.
constexpr int OPEN_ATTEMPTS = 3;

// Runs inside the write transaction that found the file without a table.
constexpr const char* CREATE_SCHEMA =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT "
    "ROWID;"
    "PRAGMA application_id = 1431328580;"
    "PRAGMA user_version = 1;";
static_assert(APPLICATION_ID == 1431328580);
static_assert(SCHEMA_VERSION == 1);

// OPENED: usable. READ_ONLY: readable, but a write fails (kept open for reading). BUSY: another
// program holds the file. DAMAGED: not a sound store of ours; moved aside. FAILED: could not be
// used for another reason (an I/O error, no rights); never moved aside.
enum class OpenOutcome { OPENED, READ_ONLY, BUSY, DAMAGED, FAILED };

struct Opened {
  OpenOutcome outcome = OpenOutcome::FAILED;
  sqlite3* db = nullptr;
  std::string reason;
  // The file held no store yet: nothing was read from it.
  bool fresh = false;
  // A companion file (journal, log, shared memory) is not a regular file.
  bool oddCompanion = false;
};

constexpr const char* COMPANIONS[] = {"-wal", "-shm", "-journal"};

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

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Ends an open attempt: closes the connection and says why it failed.
Opened Fail(sqlite3* db, int rc, std::string reason, bool fresh = false) {
  Opened out;
  out.outcome = IsBusy(rc)     ? OpenOutcome::BUSY
                : IsDamage(rc) ? OpenOutcome::DAMAGED
                               : OpenOutcome::FAILED;
  out.reason = std::move(reason);
  out.fresh = fresh;
  // A closing connection would checkpoint the log into the file and delete it; a file that
  // failed its checks is kept exactly as found.
  if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close_v2(db);
  return out;
}

// Ends an open attempt on a sound store that refuses writes: it stays open for reading.
Opened ReadOnly(sqlite3* db, std::string reason) {
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
  Opened out;
  out.outcome = OpenOutcome::READ_ONLY;
  out.db = db;
  out.reason = std::move(reason);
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

// What the file holds: nothing yet (fresh), or a store of our layout. Any other database is
// reported as damage (rc SQLITE_CORRUPT), a failed read with its own code.
int ReadLayout(sqlite3* db, bool& fresh, std::string& reason) {
  std::int64_t objects = 0;
  std::int64_t applicationId = 0;
  std::int64_t version = 0;
  int rc = SQLITE_OK;
  if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK ||
      (rc = QueryInt(db, "PRAGMA application_id", applicationId)) != SQLITE_OK ||
      (rc = QueryInt(db, "PRAGMA user_version", version)) != SQLITE_OK) {
    reason = "cannot read the layout: " + Describe(db, rc);
    return rc;
  }
  fresh = objects == 0 && applicationId == 0 && version == 0;
  if (fresh) return SQLITE_OK;
  if (applicationId != APPLICATION_ID || version != SCHEMA_VERSION) {
    reason = "not a preference store (application id " + std::to_string(applicationId) +
             ", version " + std::to_string(version) + ")";
    return SQLITE_CORRUPT;
  }
  if (!HasOurTable(db, rc)) {
    if (rc != SQLITE_OK) {
      reason = "cannot read the layout: " + Describe(db, rc);
      return rc;
    }
    reason = "the prefs table has another layout";
    return SQLITE_CORRUPT;
  }
  return SQLITE_OK;
}

bool IsEmptyFile(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return !ec && size == 0;
}

// Why the store's own file cannot be a store (a folder, a FIFO, a device in its place).
std::optional<std::string> WhyNotOurs(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status) || fs::is_regular_file(status)) return std::nullopt;
  return fs::is_directory(status) ? "a folder is in its place" : "not a regular file";
}

// Names the first of the file's companions that lies there as something other than a regular
// file (following links).
std::optional<std::string> OddCompanion(const fs::path& file) {
  for (const char* suffix : COMPANIONS) {
    const fs::path companion = WithSuffix(file, suffix);
    std::error_code ec;
    if (!Exists(companion) || fs::is_regular_file(fs::status(companion, ec))) continue;
    return companion.filename().string() + " is not a regular file";
  }
  return std::nullopt;
}

// True when the file's log holds frames a reading that skipped it would miss.
bool LogHasContent(const fs::path& file) {
  std::error_code ec;
  const fs::path log = WithSuffix(file, "-wal");
  const auto size = fs::file_size(log, ec);
  return !ec && size > 0;
}

// The file as an SQLite URI that opens it as it lies, ignoring its companions: every character
// that means something in a URI is escaped.
std::string ImmutableUri(const fs::path& file) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char ch : fs::absolute(file).string()) {
    if (ch == '%' || ch == '?' || ch == '#' || ch <= 0x20 || ch >= 0x7f) {
      uri += '%';
      uri += HEX[ch >> 4];
      uri += HEX[ch & 15];
    } else {
      uri += static_cast<char>(ch);
    }
  }
  return uri + "?immutable=1";
}

// Opens a sound store of ours for reading only, when it cannot be opened to be written (its
// folder refuses the log and shared-memory files, or a companion is not a regular file): first
// as SQLite reads any file, then, when its log holds nothing to miss or cannot be trusted, as
// the file lies. A file with no store in it gives FAILED: there is nothing to read.
Opened OpenForReading(const fs::path& file, bool skipCompanions) {
  Opened out;
  if (!Exists(file) || WhyNotOurs(file) || IsEmptyFile(file)) {
    out.reason = "no store to read";
    out.fresh = !WhyNotOurs(file);
    return out;
  }
  for (const bool immutable : {false, true}) {
    if (!immutable && skipCompanions) continue;
    if (immutable && !skipCompanions && LogHasContent(file)) break;
    const std::string name = immutable ? ImmutableUri(file) : file.string();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db,
                             SQLITE_OPEN_READONLY | (immutable ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    }
    bool fresh = false;
    std::string reason;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = ReadLayout(db, fresh, reason);
    if (db != nullptr) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && !fresh) {
      out.outcome = OpenOutcome::READ_ONLY;
      out.db = db;
      out.reason = immutable ? "read as it lies, without its companions" : "read only";
      return out;
    }
    out.reason = fresh ? "no store to read" : reason.empty() ? Describe(db, rc) : reason;
    out.fresh = fresh;
    if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
  }
  return out;
}

// Opens the file and proves it usable: a sound database, in WAL mode, with our layout (created
// when the database is empty), that takes a write.
Opened OpenDatabase(const fs::path& file) {
  if (const auto why = WhyNotOurs(file)) {
    Opened out;
    out.outcome = OpenOutcome::DAMAGED;
    out.reason = *why;
    return out;
  }
  // SQLite would open a FIFO in a companion's place and wait on it for good; such a store is
  // only read, without its companions.
  if (const auto why = OddCompanion(file)) {
    Opened out;
    out.outcome = OpenOutcome::FAILED;
    out.reason = *why;
    out.oddCompanion = true;
    return out;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot open: " + Describe(db, rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, OPEN_BUSY_TIMEOUT_MS);

  std::string check;
  rc = QueryText(db, "PRAGMA quick_check", check);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot read: " + Describe(db, rc));
  if (check != "ok") {
    for (char& c : check) c = c == '\n' ? ' ' : c;  // one log line
    return Fail(db, SQLITE_CORRUPT, "integrity check failed: " + check);
  }
  // One read transaction, so a launch creating the file at this moment is seen before or after,
  // never halfway.
  bool fresh = false;
  std::string reason;
  rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = ReadLayout(db, fresh, reason);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, reason.empty() ? Describe(db, rc) : reason);

  // Only a file proven ours is changed, so one moved aside is kept exactly as it was found.
  // Another launch switching the same new file at this moment makes the switch report busy at
  // once, without waiting; it is tried again for as long as a lock is waited for.
  std::string mode;
  for (int waited = 0;; waited += JOURNAL_RETRY_MS) {
    rc = QueryText(db, "PRAGMA journal_mode = WAL", mode);
    if (!IsBusy(rc) || waited >= OPEN_BUSY_TIMEOUT_MS) break;
    sqlite3_sleep(JOURNAL_RETRY_MS);
  }
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot switch to WAL: " + Describe(db, rc), fresh);
  if (mode != "wal") {
    if (fresh) return Fail(db, SQLITE_CANTOPEN, "cannot switch to WAL (mode " + mode + ")", true);
    return ReadOnly(db, "cannot switch to WAL (mode " + mode + ")");
  }
  rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(db, rc, "cannot set synchronous: " + Describe(db, rc), fresh);

  // One write transaction proves the file takes writes and creates the table where there is
  // none. It holds the write lock, so launches that found the same empty file take turns: the
  // later ones find the table made and check it like any other.
  rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    reason = "cannot write: " + Describe(db, rc);
    if (fresh || IsBusy(rc)) return Fail(db, rc, reason, fresh);
    return ReadOnly(db, reason);
  }
  bool stillFresh = false;
  if ((rc = ReadLayout(db, stillFresh, reason)) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return Fail(db, rc, reason, fresh);
  }
  // Rewriting the version, unchanged, is the smallest write that goes through the whole path.
  rc = sqlite3_exec(db, stillFresh ? CREATE_SCHEMA : "PRAGMA user_version = 1", nullptr, nullptr,
                    nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    reason = (stillFresh ? "cannot create the table: " : "cannot write: ") + Describe(db, rc);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (stillFresh || IsBusy(rc)) return Fail(db, rc, reason, stillFresh);
    return ReadOnly(db, reason);
  }
  sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
  Opened out;
  out.outcome = OpenOutcome::OPENED;
  out.db = db;
  out.fresh = stillFresh;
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

SqliteStore::SqliteStore(fs::path file) : file_(std::move(file)) {}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& folder) {
  std::unique_ptr<SqliteStore> store(new SqliteStore(fs::path(folder) / FILE_NAME));
  store->Connect();
  return store;
}

std::unique_ptr<SqliteStore> SqliteStore::OpenDefault(const std::string& organisation,
                                                      const std::string& app) {
  char* folder = SDL_GetPrefPath(organisation.c_str(), app.c_str());
  if (folder == nullptr) {
    Log("preference store: no per-user folder (", SDL_GetError(),
        "); keeping values in memory for this session");
    std::unique_ptr<SqliteStore> store(new SqliteStore(fs::path(FILE_NAME)));
    store->canReconnect_ = false;  // there is no file to try again
    return store;
  }
  const std::string path(folder);
  SDL_free(folder);
  return Open(path);
}

void SqliteStore::Connect() {
  const fs::path dir = file_.parent_path();
  auto inMemory = [this](const std::string& why, bool nothingRead) {
    // Values the session never read must not be overwritten by ones it made from defaults, so
    // only a store that had nothing to read tries its file again later.
    canReconnect_ = nothingRead;
    Log("preference store: ", why, "; keeping values in memory for this session",
        nothingRead ? " and trying again with the next set or save" : "");
  };

  std::error_code ec;
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (ec) {
    inMemory("cannot create the folder " + dir.string() + " (" + ec.message() + ")", true);
    return;
  }
  if (!TakeLock()) {
    ReadHeldElsewhere();
    return;
  }

  // Whether the file held anything is judged once, before the first attempt: a later attempt
  // finds the file an earlier one created, with nothing stored in it.
  const bool existedAtStart = Exists(file_) && !IsEmptyFile(file_);
  bool movedAside = false;
  for (int attempt = 1;; ++attempt) {
    const bool existed = Exists(file_);
    Opened opened = OpenDatabase(file_);
    switch (opened.outcome) {
      case OpenOutcome::OPENED:
      case OpenOutcome::READ_ONLY:
        if (!Adopt(opened.db, opened.outcome == OpenOutcome::OPENED)) {
          inMemory("cannot prepare statements on " + file_.string(), false);
          return;
        }
        if (!writable_) {
          Log("preference store: ", file_.string(), " cannot be written (", opened.reason,
              "); values are read from it, kept in memory and written once it can be");
        }
        return;
      case OpenOutcome::BUSY:
        // A file another program holds is not damaged; it stays where it is.
        inMemory(file_.string() + " is in use (" + opened.reason + ")", opened.fresh);
        return;
      case OpenOutcome::DAMAGED: {
        if (movedAside) {
          inMemory("a fresh " + file_.string() + " is unusable too (" + opened.reason + ")", true);
          return;
        }
        std::string error;
        const auto aside = MoveAside(file_, error);
        if (!aside) {
          inMemory(file_.string() + " is unusable (" + opened.reason +
                       ") and cannot be moved aside (" + error + ")",
                   false);
          return;
        }
        movedAside = true;
        Log("preference store: ", file_.string(), " is unusable (", opened.reason, "); kept as ",
            aside->filename().string(), ", starting with defaults");
        continue;
      }
      case OpenOutcome::FAILED: {
        if (attempt < OPEN_ATTEMPTS && !opened.oddCompanion) {
          Log("preference store: ", existed ? "cannot open " : "cannot create ", file_.string(),
              " (", opened.reason, "); trying again");
          continue;
        }
        // A store that cannot be opened to be written (its folder refuses new files) is still
        // read, so the player keeps what was stored.
        Opened reading = OpenForReading(file_, opened.oddCompanion);
        if (reading.outcome == OpenOutcome::READ_ONLY && Adopt(reading.db, false)) {
          Log("preference store: ", file_.string(), " cannot be written (", opened.reason, "); ",
              reading.reason, ", values kept in memory and written once it can be");
          return;
        }
        inMemory((existed ? "cannot open " : "cannot create ") + file_.string() + " (" +
                     opened.reason + ")",
                 !existedAtStart || movedAside || reading.fresh);
        return;
      }
    }
  }
}

bool SqliteStore::TakeLock() {
#if defined(__unix__) || defined(__APPLE__)
  // The lock lives in a file of its own: SQLite's own locks on the store's file come and go
  // with each transaction, and the store's file is renamed when it is moved aside.
  const std::string path = WithSuffix(file_, LOCK_SUFFIX).string();
  std::string why;
  int fd = OpenOwnFile(path, O_RDWR | O_CREAT, &why);
  if (fd < 0) fd = OpenOwnFile(path, O_RDONLY, &why);
  if (fd < 0) {
    // A folder that takes no new file takes no writes from another copy either.
    Log("preference store: no lock file ", path, " (", why, "); opening without one");
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockFd_ = fd;
    return true;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return false;
  Log("preference store: cannot lock ", path, " (", std::strerror(error), "); opening without it");
#endif
  return true;
}

void SqliteStore::ReadHeldElsewhere() {
  heldElsewhere_ = true;
  canReconnect_ = false;
  Opened reading = OpenForReading(file_, OddCompanion(file_).has_value());
  if (reading.outcome == OpenOutcome::READ_ONLY && Adopt(reading.db, false)) {
    ReadFile(memory_);
    CloseDatabase();
  }
  Log("preference store: ", file_.string(), " is held by another copy of the game; ",
      memory_.size(), " values read from it, and this session's kept in memory only");
}

bool SqliteStore::Adopt(sqlite3* db, bool writable) {
  db_ = db;
  writable_ = writable;
  if (PrepareAll()) return true;
  CloseDatabase();
  return false;
}

bool SqliteStore::TryReconnect() {
  if (db_ != nullptr && writable_) return true;
  if (db_ == nullptr && !canReconnect_) return false;
  if (!levels_.empty()) return false;  // an open group stays on its connection
  if (reconnectsLeft_ <= 0) return false;
  if (--reconnectsLeft_ == 0)
    Log("preference store: ", file_.string(), " tried ", MAX_RECONNECTS,
        " times; not tried again in this session");
  std::error_code ec;
  if (!file_.parent_path().empty()) fs::create_directories(file_.parent_path(), ec);
  if (ec) return false;
  // The old connection goes first: while it is open, a new one in this process would share its
  // read-only handles on the same file.
  std::map<std::string, StoredValue, std::less<>> read;
  const bool hadConnection = db_ != nullptr;
  if (hadConnection) {
    ReadFile(read);
    CloseDatabase();
  }
  Opened opened = OpenDatabase(file_);
  if (opened.outcome == OpenOutcome::OPENED || opened.outcome == OpenOutcome::READ_ONLY) {
    const bool writable = opened.outcome == OpenOutcome::OPENED;
    if (Adopt(opened.db, writable)) {
      if (writable) Log("preference store: ", file_.string(), " can be written again");
      return writable;
    }
  }
  if (hadConnection) {
    // No connection at all now: what was read stays readable, and is written with the rest
    // once the file takes writes again.
    for (auto& [key, value] : read) memory_.try_emplace(key, std::move(value));
    canReconnect_ = true;
    Log("preference store: ", file_.string(), " cannot be opened again (", opened.reason,
        "); keeping its values in memory");
  }
  return false;
}

void SqliteStore::ReadFile(std::map<std::string, StoredValue, std::less<>>& out) {
  if (db_ == nullptr) return;
  sqlite3_stmt* statement = all_.get();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    std::string key(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                    static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
    if (auto value = ColumnValue(statement, 1, key)) {
      out.insert_or_assign(std::move(key), std::move(*value));
    }
  }
  if (rc != SQLITE_DONE) Log("preference store: cannot list values (", Describe(db_, rc), ")");
  sqlite3_reset(statement);
}

SqliteStore::~SqliteStore() {
  if (!memory_.empty()) TryReconnect();
  if (db_ != nullptr && !memory_.empty() && !FlushUnsaved()) {
    Log("preference store: ", memory_.size(), " values could not be written to ", file_.string(),
        " and are lost");
  }
  CloseDatabase();
#if defined(__unix__) || defined(__APPLE__)
  if (lockFd_ >= 0) ::close(lockFd_);
#endif
}

void SqliteStore::CloseDatabase() {
  for (Statement* statement : {&select_, &upsert_, &all_, &begin_, &commit_, &rollback_,
                               &savepoint_, &release_, &rollbackTo_}) {
    statement->reset();
  }
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
  writable_ = false;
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

std::string SqliteStore::GetStringAtMost(std::string_view key, std::string_view defaultValue,
                                         size_t maxBytes, bool* tooLong) {
  auto tooLongValue = [&] {
    if (tooLong != nullptr) *tooLong = true;
    return std::string(defaultValue);
  };
  if (const auto it = memory_.find(key); it != memory_.end() || db_ == nullptr) {
    const std::string* text = it != memory_.end() ? std::get_if<std::string>(&it->second) : nullptr;
    if (text == nullptr) return std::string(defaultValue);
    return text->size() <= maxBytes ? *text : tooLongValue();
  }
  // The size is looked at before the text is copied out of SQLite.
  sqlite3_stmt* statement = select_.get();
  int rc = SQLITE_OK;
  BindText(statement, 1, key, rc);
  std::string out(defaultValue);
  if (rc == SQLITE_OK) rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
    const auto bytes = static_cast<size_t>(sqlite3_column_bytes(statement, 0));
    if (bytes > maxBytes) {
      out = tooLongValue();
    } else {
      const auto* text = sqlite3_column_text(statement, 0);
      out.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "", bytes);
    }
  } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Log("preference store: cannot read \"", key, "\" (", Describe(db_, rc), "); using the default");
  }
  Reset(statement);
  return out;
}

bool SqliteStore::HasKey(std::string_view key) { return Lookup(key).has_value(); }

void SqliteStore::SetInt(std::string_view key, int value) { Set(key, StoredValue(value)); }

void SqliteStore::SetString(std::string_view key, std::string_view value) {
  Set(key, StoredValue(std::string(value)));
}

void SqliteStore::Set(std::string_view key, StoredValue value) {
  // A store that could not be written tries its file again with every set outside a group.
  if (levels_.empty() && !writable_) TryReconnect();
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
  if (rc != SQLITE_DONE) {
    lastError_ = Describe(db_, rc);
    // A connection that turned read-only stays so; only a new one can write again.
    if ((rc & 0xff) == SQLITE_READONLY) writable_ = false;
  }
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
  if (levels_.empty() && !writable_) TryReconnect();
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
  ReadFile(merged);
  for (const auto& [key, value] : memory_) merged.insert_or_assign(key, value);
  std::vector<StoredEntry> out;
  out.reserve(merged.size());
  for (auto& [key, value] : merged) out.push_back(StoredEntry{key, std::move(value)});
  return out;
}

bool SqliteStore::CanSave() const { return db_ != nullptr && writable_ && !writesFailing_; }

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
