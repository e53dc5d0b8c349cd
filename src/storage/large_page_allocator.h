#pragma once

#include <cstddef>
#include <new>
#include <stop_token>

// Memory for the big arrays of a list: its rows' entries and the blocks of their texts. Reading a
// million notes writes some two hundred megabytes into fresh memory, and taking it 4 KiB at a time
// cost the start of the window more than the copying itself. A request of a large page or more gets
// a mapping of its own, aligned to large pages and advised to use them (where the kernel offers
// transparent huge pages; elsewhere the advice is ignored and nothing else changes).
//
// A mapping released is kept, its pages still in memory, for the next request it can serve, until
// give_back_spares() returns every kept one to the system: the lists of one keystroke after another
// reuse each other's memory instead of having the kernel clear fresh pages for each, and the memory
// goes back once the user pauses. A new process has no such memory yet, nor has one whose user has
// just paused: while a list is read, another thread keeps spares ready (keep_spares_ready), so that
// the kernel clears the fresh pages there, on the other core, instead of on the reading thread.
namespace large_pages {

// The size of one large page on the platforms the program is built for.
inline constexpr std::size_t page_bytes = std::size_t{2} << 20;

void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes) noexcept;
// Unmaps every mapping released, or made ready, and not yet reused.
void give_back_spares() noexcept;
// Until `stop` is asked, keeps one spare of a stretch (a few dozen megabytes, or `most_bytes` if
// less) mapped with its pages in memory: whenever no spare is that large, maps one, up to
// `most_bytes` in all. Runs on a thread of its own.
void keep_spares_ready(const std::stop_token& stop, std::size_t most_bytes) noexcept;
// The bytes mapped for requests not yet released: memory the heap's own counts do not see.
std::size_t mapped_bytes() noexcept;
// The bytes of the mappings released and kept for reuse.
std::size_t spare_bytes();

} // namespace large_pages

template <typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> explicit LargePageAllocator(const LargePageAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(large_pages::allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept { large_pages::release(memory, count * sizeof(T)); }

    friend bool operator==(const LargePageAllocator& /*left*/, const LargePageAllocator& /*right*/) = default;
};
