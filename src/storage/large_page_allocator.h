#pragma once

#include <cstddef>
#include <new>

// Memory for the big arrays of a list (its rows' entries and the blocks of their texts). Reading a
// million notes writes some two hundred megabytes into fresh memory, and taking it one 4 KiB page at
// a time cost the start of the window more than the copying itself: an allocation of a few
// megabytes and more is aligned to, and asks the kernel for, pages of 2 MiB (where transparent huge
// pages are available; elsewhere the advice is ignored and nothing else changes).
namespace large_pages {

// The size of one large page on the platforms the program is built for.
inline constexpr std::size_t page_bytes = std::size_t{2} << 20;

void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes) noexcept;

} // namespace large_pages

template <typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> explicit LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(large_pages::allocate(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) noexcept { large_pages::release(memory, count * sizeof(T)); }

    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) = default;
};
