// Any bytes as the promotion list kept in the store, read back as the game reads it at start:
// from a real store file, within the reply's cap. Nothing crashes; a list is only ever made of a
// value within the cap, and a value over it is cleared from the store so no later start reads it.
// The first byte chooses how the rest is stored (its value modulo 3): as text once, as text
// repeated past the cap, or as a blob.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Log.h"
#include "platform/store/SqliteStore.h"
#include "services/SDKController.h"

namespace {

using namespace upward;

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/upward-fuzz-list-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made);
  }();
  return folder;
}

// Writes value under "cpvideo" straight into the store's file, as text or as a blob.
void WriteRaw(const std::string& value, bool blob) {
  const std::string file = Folder() + "/" + SqliteStore::FILE_NAME;
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES ('cpvideo', ?1)", -1,
                     &statement, nullptr);
  if (statement == nullptr) std::abort();
  if (blob) {
    sqlite3_bind_blob64(statement, 1, value.data(), value.size(), SQLITE_STATIC);
  } else {
    sqlite3_bind_text64(statement, 1, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  sqlite3_step(statement);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogOutput(false);
  // A store of the game's own layout to write into.
  SqliteStore::Open(Folder())->SetString("cpvideo", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 3;
  std::string value(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode == 1 && !value.empty()) {
    const std::string once = value;
    while (value.size() <= SDKController::MAX_STORED_LIST_BYTES) value += once;
  }
  WriteRaw(value, mode == 2);
  auto store = SqliteStore::Open(Folder());
  const auto list = ReadStoredList(*store);
  const bool overCap = mode != 2 && value.size() > SDKController::MAX_STORED_LIST_BYTES;
  if (overCap && (list.has_value() || store->GetString("cpvideo", "x") != "")) std::abort();
  if (list.has_value() && mode == 2) std::abort();  // a blob is no text, so no list
  return 0;
}
