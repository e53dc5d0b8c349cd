#pragma once

#include "io_shim_vfs.h"

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

// Simulates a power cut at the K-th sync. Writes reach the real file at once, so the engine reads
// what it wrote, but until a sync of that file they are only "in the disk's cache": the layer keeps
// the bytes each write replaced. At the K-th sync the cache is lost: every unsynced write of every
// file is undone, or, for torn writes, a random subset of its 512-byte sectors is kept and the rest
// undone. From then on the machine is off: every call fails, so nothing the program does while it
// closes can touch the files. A delete counts as done at once.
class PowerCut final : public IoInterceptor {
public:
    // Counts syncs from zero; with `cut_at_sync` 0 nothing is cut. `torn_seed` 0 drops every
    // unsynced write whole; any other value keeps a random subset of sectors chosen from that seed.
    void arm(int cut_at_sync, std::uint32_t torn_seed);

    int syncs() const { return syncs_; }
    bool cut() const { return off_; }
    // Sectors kept and dropped at the cut, across all files.
    int sectors_kept() const { return kept_; }
    int sectors_dropped() const { return dropped_; }

    int before(const IoCall& call) override;
    void after_sync(const std::string& path) override;

private:
    struct Undo {
        std::int64_t offset;
        std::string old_bytes; // what was there before, up to the file's end at that moment
        std::int64_t new_end;  // the end of the region this change wrote
    };
    struct Unsynced {
        std::int64_t synced_size;
        std::vector<Undo> undo;
    };

    void remember(const IoCall& call);
    void lose_the_cache();

    int cut_at_ = 0;
    int syncs_ = 0;
    bool off_ = false;
    std::uint32_t torn_seed_ = 0;
    int kept_ = 0;
    int dropped_ = 0;
    std::map<std::string, Unsynced> unsynced_;
};
