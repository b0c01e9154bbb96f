// A file layer over SQLite's default one that can end the process before any change (see
// sqlite_kill_points.h).
#include "platform/testing/sqlite_kill_points.h"

#include <sqlite3.h>

#include <csignal>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace tw {

namespace {

std::function<bool(const SqliteChange&)>& Check() {
  static std::function<bool(const SqliteChange&)> check;
  return check;
}

sqlite3_vfs* Real() {
  static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  return real;
}

// SQLite keeps the name it opened a file by until the file is closed.
struct File {
  sqlite3_file base;
  const char* name;
  sqlite3_file* real;  // SQLite's own file, in the same allocation after this one
};

void Before(SqliteChange::Kind kind, const char* file, qint64 offset = 0, qint64 amount = 0) {
  const auto& check = Check();
  if (!check) return;
  SqliteChange change;
  change.kind = kind;
  change.file = file ? QString::fromUtf8(file) : QString();
  change.offset = offset;
  change.amount = amount;
  if (check(change)) {
    ::kill(::getpid(), SIGKILL);
    for (;;) ::pause();  // the signal ends the process before this returns
  }
}

sqlite3_file* RealOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
const char* NameOf(sqlite3_file* f) { return reinterpret_cast<File*>(f)->name; }

int Close(sqlite3_file* f) { return RealOf(f)->pMethods->xClose(RealOf(f)); }
int Read(sqlite3_file* f, void* to, int amount, sqlite3_int64 offset) {
  return RealOf(f)->pMethods->xRead(RealOf(f), to, amount, offset);
}
int Write(sqlite3_file* f, const void* from, int amount, sqlite3_int64 offset) {
  Before(SqliteChange::Kind::Write, NameOf(f), offset, amount);
  return RealOf(f)->pMethods->xWrite(RealOf(f), from, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  Before(SqliteChange::Kind::Truncate, NameOf(f), size);
  return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
}
int Sync(sqlite3_file* f, int flags) { return RealOf(f)->pMethods->xSync(RealOf(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
  return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
}
int Lock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xLock(RealOf(f), level); }
int Unlock(sqlite3_file* f, int level) { return RealOf(f)->pMethods->xUnlock(RealOf(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
}
int SectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
int DeviceCharacteristics(sqlite3_file* f) {
  return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** to) {
  Before(SqliteChange::Kind::IndexMap, NameOf(f), qint64(region) * size, size);
  return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, to);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  Before(SqliteChange::Kind::IndexLock, NameOf(f), offset, n);
  return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
  Before(SqliteChange::Kind::IndexBarrier, NameOf(f));
  RealOf(f)->pMethods->xShmBarrier(RealOf(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
  Before(SqliteChange::Kind::IndexUnmap, NameOf(f));
  return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** to) {
  return RealOf(f)->pMethods->xFetch(RealOf(f), offset, amount, to);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* at) {
  return RealOf(f)->pMethods->xUnfetch(RealOf(f), offset, at);
}

const sqlite3_io_methods kMethods = {
    3,          Close,        Read,       Write,    Truncate,   Sync,     FileSize,
    Lock,       Unlock,       CheckReservedLock,    FileControl,          SectorSize,
    DeviceCharacteristics,    ShmMap,     ShmLock,  ShmBarrier, ShmUnmap, Fetch,
    Unfetch,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->base.pMethods = nullptr;
  file->name = name;
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  if (flags & SQLITE_OPEN_CREATE) Before(SqliteChange::Kind::Create, name);
  const int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
  // SQLite closes a file it failed to open only when its methods are set.
  if (file->real->pMethods) file->base.pMethods = &kMethods;
  return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncFolder) {
  Before(SqliteChange::Kind::Delete, name);
  return Real()->xDelete(Real(), name, syncFolder);
}

sqlite3_vfs* Layer() {
  static sqlite3_vfs layer = [] {
    sqlite3_vfs v = *Real();
    v.pNext = nullptr;
    v.zName = "tw-kill-points";
    v.szOsFile = int(sizeof(File)) + Real()->szOsFile;
    v.xOpen = Open;
    v.xDelete = Delete;
    return v;
  }();
  return &layer;
}

}  // namespace

void KillSqliteBefore(std::function<bool(const SqliteChange&)> KillBefore) {
  sqlite3_initialize();
  Real();  // SQLite's own, found before ours becomes the default
  Check() = std::move(KillBefore);
  sqlite3_vfs_register(Layer(), 1);
}

}  // namespace tw
