#pragma once

#include <sqlite3.h>
#include <string>

// A file layer for tests only: it wraps the engine's default file layer, becomes the default itself,
// and shows every file call of the kinds below to one interceptor, which may fail the call. With no
// interceptor installed every call goes straight through.
enum class IoKind { Read, Write, Sync, Truncate, Delete, FileSize, Lock };
inline constexpr int io_kind_count = 7;

const char* io_kind_name(IoKind kind);

// The error code the engine's own file layer gives for a failed call of this kind.
int io_error_code(IoKind kind);

struct IoCall {
    IoKind kind;
    const std::string& path;    // empty for the engine's nameless temporary files
    sqlite3_file* file;         // the real file; null for a delete
    sqlite3_int64 offset = 0;   // of a read or write; the new size of a truncate
    int amount = 0;             // bytes of a read or write
    const void* data = nullptr; // the bytes of a write
};

class IoInterceptor {
public:
    virtual ~IoInterceptor() = default;
    // SQLITE_OK lets the call through; any other code fails it with that code.
    virtual int before(const IoCall& call) = 0;
    // A sync that went through: what was written to that file is now on the disk.
    virtual void after_sync(const std::string& /*path*/) {}
};

// Registers the wrapping layer as the engine's default, once per process. It must run before the
// connection under test is opened.
void install_io_shim();

// The interceptor for the calls from now on; null lets every call through. Not owned.
void set_io_interceptor(IoInterceptor* interceptor);
