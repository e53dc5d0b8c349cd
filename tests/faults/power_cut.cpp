/*
 * Keeps, per file path, the bytes that changes since the last sync replaced, and plays them back
 * when the chosen sync arrives. arm starts a run; before then passes writes and truncates to
 * remember, and at the chosen sync calls lose_the_cache and fails that call and later ones.
 * after_sync forgets a file's records, since its content now counts as durable. The playback opens
 * the files by path through PosixFile, beside the engine's own handles.
 */
#include "power_cut.h"

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr std::int64_t sector_size = 512;

std::int64_t size_of(sqlite3_file* file) {
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        throw std::runtime_error("power cut: cannot read a file's size");
    }
    return size;
}

// The range must lie inside the file: xRead reports a short read as an error, which throws here.
std::string read_at(sqlite3_file* file, std::int64_t offset, std::int64_t amount) {
    std::string bytes(static_cast<std::size_t>(amount), '\0');
    if (amount > 0 && file->pMethods->xRead(file, bytes.data(), static_cast<int>(amount), offset) != SQLITE_OK) {
        throw std::runtime_error("power cut: cannot read what a write replaces");
    }
    return bytes;
}

class PosixFile {
public:
    explicit PosixFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~PosixFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    std::string read_all() const {
        std::string bytes(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        if (::pread(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("power cut: short read");
        }
        return bytes;
    }
    void write_at(std::int64_t offset, std::string_view bytes) const {
        if (::pwrite(fd_, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("power cut: short write");
        }
    }
    void resize(std::int64_t size) const {
        if (::ftruncate(fd_, size) != 0) {
            throw std::runtime_error("power cut: cannot resize");
        }
    }

private:
    int fd_;
};

} // namespace

void PowerCut::arm(int cut_at_sync, std::uint32_t torn_seed) {
    cut_at_ = cut_at_sync;
    torn_seed_ = torn_seed;
    syncs_ = 0;
    off_ = false;
    kept_ = 0;
    dropped_ = 0;
    unsynced_.clear();
}

int PowerCut::before(const IoCall& call) {
    if (off_) {
        return io_error_code(call.kind);
    }
    switch (call.kind) {
    case IoKind::Write:
    case IoKind::Truncate:
        remember(call);
        break;
    case IoKind::Delete:
        unsynced_.erase(call.path);
        break;
    case IoKind::Sync:
        // The count is 1 at the first sync, so a cut_at_ of 0 never matches.
        if (++syncs_ == cut_at_) {
            lose_the_cache();
            off_ = true;
            return io_error_code(call.kind);
        }
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

void PowerCut::after_sync(const std::string& path) {
    unsynced_.erase(path);
}

void PowerCut::remember(const IoCall& call) {
    if (call.path.empty()) {
        return; // a nameless temporary file does not outlive the process anyway
    }
    const std::int64_t size = size_of(call.file);
    // Only the first change since the last sync creates the entry, so the size taken just before
    // it is the synced size.
    auto [entry, first] = unsynced_.try_emplace(call.path);
    if (first) {
        entry->second.synced_size = size;
    }
    if (call.kind == IoKind::Write) {
        const std::int64_t end = call.offset + call.amount;
        // Bytes past the old end have nothing to restore. In a 1000-byte file, 600 bytes written
        // at 800 end at 1400, and only the 200 bytes from 800 to 999 are saved.
        const std::int64_t old_end = std::min(end, size);
        entry->second.undo.push_back(
            {call.offset, call.offset < old_end ? read_at(call.file, call.offset, old_end - call.offset) : "", end});
    } else if (call.offset < size) {
        // Shrinking 4096 bytes to 1024 saves the 3072 cut off. A truncate that grows the file
        // needs no record, as synced_size restores the length.
        entry->second.undo.push_back({call.offset, read_at(call.file, call.offset, size - call.offset), size});
    }
}

void PowerCut::lose_the_cache() {
    std::mt19937 random(torn_seed_);
    for (const auto& [path, unsynced] : unsynced_) {
        PosixFile file(path);
        if (!file.is_open()) {
            continue;
        }
        const std::string cached = file.read_all();
        // Newest first: where writes overlap, a later record holds bytes of an earlier write, and
        // only the oldest holds the synced ones.
        for (auto undo = unsynced.undo.rbegin(); undo != unsynced.undo.rend(); ++undo) {
            file.write_at(undo->offset, undo->old_bytes);
        }
        file.resize(unsynced.synced_size);
        std::set<std::int64_t> touched;
        for (const Undo& undo : unsynced.undo) {
            // A change from 800 to 1400 touches sectors 1 and 2; sector 3 would start at 1536,
            // past its end.
            for (std::int64_t s = undo.offset / sector_size; s * sector_size < undo.new_end; ++s) {
                touched.insert(s);
            }
        }
        for (const std::int64_t sector : touched) {
            const auto begin = static_cast<std::size_t>(sector * sector_size);
            if (torn_seed_ == 0 || random() % 2 == 0 || begin >= cached.size()) {
                ++dropped_;
                continue;
            }
            ++kept_;
            // A kept sector beyond synced_size lengthens the file again, and any gap left before
            // it reads as zeros.
            file.write_at(sector * sector_size,
                          std::string_view(cached).substr(begin, static_cast<std::size_t>(sector_size)));
        }
    }
    unsynced_.clear();
}
