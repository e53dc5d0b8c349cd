#include "large_page_allocator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <sys/mman.h>
#include <vector>

namespace large_pages {

namespace {

struct Mapping {
    void* start;
    std::size_t bytes;
};

std::atomic<std::size_t> mapped{0};

// Mappings released since they were last given back, or made ready, their pages in memory.
std::mutex spares_lock;
std::vector<Mapping> spares;
// Told when a request takes a spare, for keep_spares_ready().
std::condition_variable_any spare_taken;

// What keep_spares_ready() maps at a time, and keeps ready in one piece: enough for the largest array
// a list of a million rows grows to, and for a dozen blocks of texts.
constexpr std::size_t ready_stretch = 16 * page_bytes;
// The smallest page of the platforms the program is built for: a write every so many bytes reaches
// every page.
constexpr std::size_t small_page_bytes = 4096;

std::size_t whole_pages(std::size_t bytes) {
    return (bytes + page_bytes - 1) / page_bytes * page_bytes;
}

void* at(std::uintptr_t address) {
    return reinterpret_cast<void*>(address); // NOLINT(performance-no-int-to-ptr): an address mmap gave
}

void* advance(void* start, std::size_t bytes) {
    return at(reinterpret_cast<std::uintptr_t>(start) + bytes);
}

// The smallest spare of `size` or more, cut to `size`, the rest left a spare; null when there is none.
void* take_spare(std::size_t size) {
    const std::scoped_lock lock(spares_lock);
    auto best = spares.end();
    for (auto spare = spares.begin(); spare != spares.end(); ++spare) {
        if (spare->bytes >= size && (best == spares.end() || spare->bytes < best->bytes)) {
            best = spare;
        }
    }
    if (best == spares.end()) {
        return nullptr;
    }
    void* const taken = best->start;
    if (best->bytes > size) {
        *best = {advance(taken, size), best->bytes - size};
    } else {
        spares.erase(best);
    }
    spare_taken.notify_all();
    return taken;
}

void* map_fresh(std::size_t size) {
    // One large page more than needed, so that an aligned stretch lies inside; the rest is unmapped.
    void* mapping = ::mmap(nullptr, size + page_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (start + page_bytes - 1) / page_bytes * page_bytes;
    if (aligned > start) {
        ::munmap(mapping, aligned - start);
    }
    if (const std::uintptr_t end = start + size + page_bytes; end > aligned + size) {
        ::munmap(at(aligned + size), end - (aligned + size));
    }
    // Advice only: a kernel without transparent huge pages refuses it, and the memory works the same.
    ::madvise(at(aligned), size, MADV_HUGEPAGE);
    return at(aligned);
}

} // namespace

void* allocate(std::size_t bytes) {
    // Below a large page a request takes the usual way: a small list costs no more than it did.
    if (bytes < page_bytes) {
        return ::operator new(bytes);
    }
    const std::size_t size = whole_pages(bytes);
    void* memory = take_spare(size);
    if (memory == nullptr) {
        memory = map_fresh(size);
    }
    mapped += size;
    return memory;
}

void release(void* memory, std::size_t bytes) noexcept {
    if (bytes < page_bytes) {
        ::operator delete(memory);
        return;
    }
    const std::size_t size = whole_pages(bytes);
    mapped -= size;
    try {
        const std::scoped_lock lock(spares_lock);
        spares.push_back({memory, size});
    } catch (...) {
        // No room to keep it (or the lock failed): it goes back to the system now.
        ::munmap(memory, size);
    }
}

void keep_spares_ready(const std::stop_token& stop, std::size_t most_bytes) noexcept {
    const std::size_t stretch = whole_pages(std::min(ready_stretch, most_bytes));
    const auto has_stretch = [stretch] {
        return std::ranges::any_of(spares, [stretch](const Mapping& spare) { return spare.bytes >= stretch; });
    };
    try {
        std::unique_lock lock(spares_lock);
        for (std::size_t prepared = 0; prepared < most_bytes;) {
            // Only a spare of a whole stretch counts: the small ones an earlier list left may not
            // serve the largest request, that list's entries.
            if (!spare_taken.wait(lock, stop, [&] { return !has_stretch(); })) {
                return;
            }
            lock.unlock();
            const std::size_t size = std::min(stretch, whole_pages(most_bytes - prepared));
            void* const memory = map_fresh(size);
            // A write to each small page has the kernel supply it here, not where the list writes;
            // asked to stop, the thread stops between two pages.
            for (std::size_t offset = 0; offset < size && !stop.stop_requested(); offset += small_page_bytes) {
                static_cast<volatile char*>(memory)[offset] = 0;
            }
            lock.lock();
            try {
                spares.push_back({memory, size});
            } catch (...) {
                ::munmap(memory, size);
                throw;
            }
            prepared += size;
        }
    } catch (...) {
        // No memory to map (or the lock failed): the requests map their own, as they do without this.
    }
}

void give_back_spares() noexcept {
    std::vector<Mapping> given;
    {
        const std::scoped_lock lock(spares_lock);
        given.swap(spares);
    }
    for (const Mapping& spare : given) {
        ::munmap(spare.start, spare.bytes);
    }
}

std::size_t mapped_bytes() noexcept {
    return mapped.load();
}

std::size_t spare_bytes() {
    const std::scoped_lock lock(spares_lock);
    std::size_t bytes = 0;
    for (const Mapping& spare : spares) {
        bytes += spare.bytes;
    }
    return bytes;
}

} // namespace large_pages
