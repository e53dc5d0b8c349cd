#include "large_page_allocator.h"

#include <cstdlib>
#include <sys/mman.h>

namespace large_pages {

namespace {

// Below this a request takes the usual way: a small list costs no more than it did.
constexpr std::size_t smallest_large_request = page_bytes;

std::size_t whole_pages(std::size_t bytes) {
    return (bytes + page_bytes - 1) / page_bytes * page_bytes;
}

} // namespace

void* allocate(std::size_t bytes) {
    if (bytes < smallest_large_request) {
        return ::operator new(bytes);
    }
    void* memory = std::aligned_alloc(page_bytes, whole_pages(bytes));
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    // Advice only: a kernel without transparent huge pages refuses it, and the memory works the same.
    ::madvise(memory, whole_pages(bytes), MADV_HUGEPAGE);
    return memory;
}

void release(void* memory, std::size_t bytes) noexcept {
    if (bytes < smallest_large_request) {
        ::operator delete(memory);
    } else {
        std::free(memory);
    }
}

} // namespace large_pages
