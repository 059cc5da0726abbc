/*
 * Copies SQLite's default VFS, replaces its open call and registers the copy as the default. Each
 * opened file gets a small wrapper placed in front of the real file object, and the wrapper's
 * method table forwards calls to the real one. Calls that change a file first pass through one
 * counter, which decides whether to return an error instead. The counter is reached through a
 * static pointer, so only one object may live at a time. Create it before opening connections and
 * close them before it is destroyed.
 */
#pragma once
// An SQLite VFS of the test's own over the system's default one: it counts the calls that change
// files (open, write, truncate, sync) and makes chosen ones fail with an I/O error, the way a
// full or failing disk would. Registered as the default while it lives, so every connection the
// code under test opens goes through it.
#include <sqlite3.h>

#include <cstring>

namespace upward::test {

class FaultVfs {
 public:
  FaultVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "upward-fault";
    vfs_.pAppData = this;
    // SQLite allocates this many bytes for each file, so the space must hold the wrapper and,
    // right behind it, the default VFS's own file object.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    // Only opening is replaced. Other VFS entries, such as deleting a file, keep the default's
    // functions and are not counted.
    vfs_.xOpen = &FaultVfs::Open;
    sqlite3_vfs_register(&vfs_, 1);
    Current() = this;
  }
  ~FaultVfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering again with 1 makes the original the default once more, instead of leaving the
    // choice to SQLite.
    sqlite3_vfs_register(real_, 1);
    Current() = nullptr;
  }
  // SQLite holds the address of vfs_, and pAppData points back to this object, so a copy would not
  // be the registered one.
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // Calls that change files, counted from 1 since the VFS was made or last Reset.
  int calls() const { return calls_; }
  // Fails the calls numbered first to first + count - 1 (count 0: none fails).
  void FailCalls(int first, int count = 1) {
    // Numbers count from the last Reset, not from this call: FailCalls(3, 2) fails calls 3 and 4,
    // and calls() + 1 names the next one.
    failFirst_ = first;
    failCount_ = count;
  }
  // Also cancels any planned failure, so call it before FailCalls, not after.
  void Reset() {
    calls_ = 0;
    failed_ = 0;
    failCount_ = 0;
  }
  // How many calls were made to fail.
  int failed() const { return failed_; }

 private:
  // base must stay first: SQLite only knows a sqlite3_file pointer, and the casts below treat it
  // as a pointer to this struct.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  // File methods receive only the file, with no pointer to the VFS, so this is how they find the
  // counters.
  static FaultVfs*& Current() {
    static FaultVfs* current = nullptr;
    return current;
  }
  // Counts one call; true when it must fail.
  static bool Fault() {
    FaultVfs* self = Current();
    if (self == nullptr) return false;
    // A failed call takes a number too, so an operation that SQLite retries gets the next one.
    const int n = ++self->calls_;
    const bool fail =
        self->failCount_ > 0 && n >= self->failFirst_ && n < self->failFirst_ + self->failCount_;
    if (fail) ++self->failed_;
    return fail;
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* outFlags) {
    auto* self = static_cast<FaultVfs*>(vfs->pAppData);
    auto* wrapper = reinterpret_cast<File*>(file);
    // Leaves pMethods null, which tells SQLite not to call xClose if the open fails below.
    std::memset(wrapper, 0, sizeof(File));
    if (Fault()) return SQLITE_CANTOPEN;
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    // The default VFS is passed its own object, since pAppData in the copy no longer holds its
    // value.
    const int rc = self->real_->xOpen(self->real_, name, wrapper->real, flags, outFlags);
    // SQLite closes a file whenever pMethods is set, even after a failed open, so the wrapper
    // copies the real file's choice and that close is forwarded.
    wrapper->base.pMethods = wrapper->real->pMethods != nullptr ? &METHODS : nullptr;
    return rc;
  }

  static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
  static int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
  }
  // An injected failure returns before the real write, so the file keeps its old content with no
  // partial write.
  static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    if (Fault()) return SQLITE_IOERR_WRITE;
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Fault()) return SQLITE_IOERR_TRUNCATE;
    return Real(f)->pMethods->xTruncate(Real(f), size);
  }
  static int Sync(sqlite3_file* f, int flags) {
    if (Fault()) return SQLITE_IOERR_FSYNC;
    return Real(f)->pMethods->xSync(Real(f), flags);
  }
  // From here on calls are forwarded uncounted, like Close and Read, so they do not shift the
  // numbers a test chooses.
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
  }
  static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
  static int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
  }
  static int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
  }
  static int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
  }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
  }
  static int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
  }
  static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
  }
  static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
  static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
  }
  static int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
  }
  static int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
  }

  // Entries are matched by position, so their order must follow sqlite3_io_methods. Version 3
  // announces the shared-memory and fetch methods, which the wrapped files must therefore have as
  // well.
  static constexpr sqlite3_io_methods METHODS = {3,
                                                 &Close,
                                                 &Read,
                                                 &Write,
                                                 &Truncate,
                                                 &Sync,
                                                 &FileSize,
                                                 &Lock,
                                                 &Unlock,
                                                 &CheckReservedLock,
                                                 &FileControl,
                                                 &SectorSize,
                                                 &DeviceCharacteristics,
                                                 &ShmMap,
                                                 &ShmLock,
                                                 &ShmBarrier,
                                                 &ShmUnmap,
                                                 &Fetch,
                                                 &Unfetch};

  // Owned by SQLite and only borrowed here.
  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  int calls_ = 0;
  int failFirst_ = 0;
  int failCount_ = 0;
  int failed_ = 0;
};

}  // namespace upward::test
