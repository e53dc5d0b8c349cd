/*
 * Wraps SQLite's default VFS so that a test can watch and fail its file calls. install_io_shim
 * copies the real layer's table, swaps in the shim functions and registers the copy. shim_open
 * then puts a ShimFile header in front of the real file, and an intercepted call goes from
 * shim_methods through ask to the interceptor, reaching the real file only on SQLITE_OK. The
 * interceptor is handed the real file, so calls it makes on that file do not come back here.
 */
#include "io_shim_vfs.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

sqlite3_vfs* real_vfs = nullptr;
IoInterceptor* interceptor = nullptr;

// The wrapping file: our header, then the real file's own memory right after it.
struct ShimFile {
    // Must stay the first member: SQLite reads pMethods through a plain sqlite3_file pointer, and
    // the shim functions cast that same address back to ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
    // Allocated in shim_open and deleted in shim_close. It is a pointer because SQLite supplies
    // raw memory in which no constructor runs.
    std::string* path;
};

sqlite3_file* real_of(sqlite3_file* file) {
    return reinterpret_cast<ShimFile*>(file)->real;
}

int ask(const IoCall& call) {
    return interceptor != nullptr ? interceptor->before(call) : SQLITE_OK;
}

// Closing is not shown to the interceptor, so the real handle is released even while other calls
// are being failed.
int shim_close(sqlite3_file* file) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    const int rc = shim->real->pMethods != nullptr ? shim->real->pMethods->xClose(shim->real) : SQLITE_OK;
    delete shim->path;
    shim->path = nullptr;
    return rc;
}

int shim_read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::Read, *shim->path, shim->real, offset, amount}); rc != SQLITE_OK) {
        return rc;
    }
    return shim->real->pMethods->xRead(shim->real, buffer, amount, offset);
}

// The interceptor is asked before the real write, while the file still holds the old bytes;
// PowerCut::remember reads them at that point.
int shim_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::Write, *shim->path, shim->real, offset, amount, data}); rc != SQLITE_OK) {
        return rc;
    }
    return shim->real->pMethods->xWrite(shim->real, data, amount, offset);
}

int shim_truncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::Truncate, *shim->path, shim->real, size}); rc != SQLITE_OK) {
        return rc;
    }
    return shim->real->pMethods->xTruncate(shim->real, size);
}

int shim_sync(sqlite3_file* file, int flags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::Sync, *shim->path, shim->real}); rc != SQLITE_OK) {
        return rc;
    }
    const int rc = shim->real->pMethods->xSync(shim->real, flags);
    // Only a sync that succeeded is reported, because PowerCut drops its undo records on this
    // signal.
    if (rc == SQLITE_OK && interceptor != nullptr) {
        interceptor->after_sync(*shim->path);
    }
    return rc;
}

int shim_file_size(sqlite3_file* file, sqlite3_int64* size) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::FileSize, *shim->path, shim->real}); rc != SQLITE_OK) {
        return rc;
    }
    return shim->real->pMethods->xFileSize(shim->real, size);
}

int shim_lock(sqlite3_file* file, int level) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    if (const int rc = ask({IoKind::Lock, *shim->path, shim->real}); rc != SQLITE_OK) {
        return rc;
    }
    return shim->real->pMethods->xLock(shim->real, level);
}

// The calls below are not among the kinds a test fails; they go straight through.
int shim_unlock(sqlite3_file* file, int level) {
    return real_of(file)->pMethods->xUnlock(real_of(file), level);
}
int shim_check_reserved_lock(sqlite3_file* file, int* result) {
    return real_of(file)->pMethods->xCheckReservedLock(real_of(file), result);
}
int shim_file_control(sqlite3_file* file, int op, void* arg) {
    return real_of(file)->pMethods->xFileControl(real_of(file), op, arg);
}
int shim_sector_size(sqlite3_file* file) {
    return real_of(file)->pMethods->xSectorSize(real_of(file));
}
int shim_device_characteristics(sqlite3_file* file) {
    return real_of(file)->pMethods->xDeviceCharacteristics(real_of(file));
}
int shim_shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** memory) {
    return real_of(file)->pMethods->xShmMap(real_of(file), region, size, extend, memory);
}
int shim_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
    return real_of(file)->pMethods->xShmLock(real_of(file), offset, n, flags);
}
void shim_shm_barrier(sqlite3_file* file) {
    real_of(file)->pMethods->xShmBarrier(real_of(file));
}
int shim_shm_unmap(sqlite3_file* file, int delete_flag) {
    return real_of(file)->pMethods->xShmUnmap(real_of(file), delete_flag);
}
// Memory-mapped reads would bypass the read calls; refusing them makes the engine read instead.
int shim_fetch(sqlite3_file*, sqlite3_int64, int, void** page) {
    *page = nullptr;
    // SQLITE_OK with a null page means that no mapping is available; an error code would fail the
    // read instead of sending it to xRead.
    return SQLITE_OK;
}
int shim_unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 is the one
// that includes xFetch and xUnfetch.
const sqlite3_io_methods shim_methods = {
    3,
    shim_close,
    shim_read,
    shim_write,
    shim_truncate,
    shim_sync,
    shim_file_size,
    shim_lock,
    shim_unlock,
    shim_check_reserved_lock,
    shim_file_control,
    shim_sector_size,
    shim_device_characteristics,
    shim_shm_map,
    shim_shm_lock,
    shim_shm_barrier,
    shim_shm_unmap,
    shim_fetch,
    shim_unfetch,
};

// SQLite calls xClose on a file whose pMethods is set, even after a failed open. So pMethods
// starts null and is set whenever the real file has methods, whatever rc says; shim_close can then
// close the real file and free the path.
int shim_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    shim->base.pMethods = nullptr;
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->path = nullptr;
    // The real layer is given its own sqlite3_vfs, because its functions may rely on pAppData,
    // which the shim's copy has cleared.
    const int rc = real_vfs->xOpen(real_vfs, name, shim->real, flags, out_flags);
    if (shim->real->pMethods == nullptr) {
        return rc; // the engine calls no method of a file whose open left no methods
    }
    shim->path = new std::string(name != nullptr ? name : "");
    shim->base.pMethods = &shim_methods;
    return rc;
}

int shim_delete(sqlite3_vfs*, const char* name, int sync_directory) {
    const std::string path = name;
    if (const int rc = ask({IoKind::Delete, path, nullptr}); rc != SQLITE_OK) {
        return rc;
    }
    return real_vfs->xDelete(real_vfs, name, sync_directory);
}

int shim_access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return real_vfs->xAccess(real_vfs, name, flags, result);
}
int shim_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return real_vfs->xFullPathname(real_vfs, name, size, out);
}
void* shim_dl_open(sqlite3_vfs*, const char* name) {
    return real_vfs->xDlOpen(real_vfs, name);
}
void shim_dl_error(sqlite3_vfs*, int size, char* message) {
    real_vfs->xDlError(real_vfs, size, message);
}
void (*shim_dl_sym(sqlite3_vfs*, void* handle, const char* symbol))() {
    return real_vfs->xDlSym(real_vfs, handle, symbol);
}
void shim_dl_close(sqlite3_vfs*, void* handle) {
    real_vfs->xDlClose(real_vfs, handle);
}
int shim_randomness(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xRandomness(real_vfs, size, out);
}
int shim_sleep(sqlite3_vfs*, int microseconds) {
    return real_vfs->xSleep(real_vfs, microseconds);
}
int shim_current_time(sqlite3_vfs*, double* now) {
    return real_vfs->xCurrentTime(real_vfs, now);
}
int shim_get_last_error(sqlite3_vfs*, int size, char* out) {
    return real_vfs->xGetLastError(real_vfs, size, out);
}
int shim_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
    return real_vfs->xCurrentTimeInt64(real_vfs, now);
}

// SQLite keeps the registered pointer, not a copy, so this object needs static storage.
sqlite3_vfs shim_vfs;

} // namespace

const char* io_kind_name(IoKind kind) {
    switch (kind) {
    case IoKind::Read:
        return "read";
    case IoKind::Write:
        return "write";
    case IoKind::Sync:
        return "sync";
    case IoKind::Truncate:
        return "truncate";
    case IoKind::Delete:
        return "delete";
    case IoKind::FileSize:
        return "file-size";
    case IoKind::Lock:
        return "lock";
    }
    return "?";
}

// These extended codes carry the general one in their low byte: SQLITE_IOERR_WRITE is 10 + 3 * 256
// = 778, and 778 & 0xff is 10, SQLITE_IOERR.
int io_error_code(IoKind kind) {
    switch (kind) {
    case IoKind::Read:
        return SQLITE_IOERR_READ;
    case IoKind::Write:
        return SQLITE_IOERR_WRITE;
    case IoKind::Sync:
        return SQLITE_IOERR_FSYNC;
    case IoKind::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    case IoKind::Delete:
        return SQLITE_IOERR_DELETE;
    case IoKind::FileSize:
        return SQLITE_IOERR_FSTAT;
    case IoKind::Lock:
        return SQLITE_IOERR_LOCK;
    }
    return SQLITE_IOERR;
}

void install_io_shim() {
    // A second call must do nothing: by then the default layer is the shim itself, and wrapping it
    // would make the shim functions call themselves without end.
    if (real_vfs != nullptr) {
        return;
    }
    real_vfs = sqlite3_vfs_find(nullptr);
    // Version 2 added xCurrentTimeInt64, which shim_current_time_int64 forwards to.
    if (real_vfs == nullptr || real_vfs->iVersion < 2) {
        throw std::runtime_error("the default file layer is missing or too old to wrap");
    }
    shim_vfs = *real_vfs;
    // Version 2 hides the system-call members of version 3, whose copied pointers would otherwise
    // be called with the shim's table.
    shim_vfs.iVersion = 2;
    // SQLite allocates this many bytes for a file it opens, so both parts must fit: a 24-byte
    // header and a real size of 120 would make 144, with the real file at byte 24.
    shim_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + real_vfs->szOsFile;
    shim_vfs.pNext = nullptr;
    shim_vfs.zName = "notebook-test-io";
    shim_vfs.pAppData = nullptr;
    shim_vfs.xOpen = shim_open;
    shim_vfs.xDelete = shim_delete;
    shim_vfs.xAccess = shim_access;
    shim_vfs.xFullPathname = shim_full_pathname;
    shim_vfs.xDlOpen = shim_dl_open;
    shim_vfs.xDlError = shim_dl_error;
    shim_vfs.xDlSym = shim_dl_sym;
    shim_vfs.xDlClose = shim_dl_close;
    shim_vfs.xRandomness = shim_randomness;
    shim_vfs.xSleep = shim_sleep;
    shim_vfs.xCurrentTime = shim_current_time;
    shim_vfs.xGetLastError = shim_get_last_error;
    shim_vfs.xCurrentTimeInt64 = shim_current_time_int64;
    if (sqlite3_vfs_register(&shim_vfs, 1) != SQLITE_OK) {
        throw std::runtime_error("cannot register the test file layer");
    }
}

// ask reads the pointer on each call, so a change also reaches files already open. The caller must
// clear it before destroying the interceptor.
void set_io_interceptor(IoInterceptor* new_interceptor) {
    interceptor = new_interceptor;
}
