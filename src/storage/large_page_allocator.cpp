#include "large_page_allocator.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace large_pages {

namespace {

std::atomic<std::size_t> mapped{0};

std::size_t whole_pages(std::size_t bytes) {
    return (bytes + page_bytes - 1) / page_bytes * page_bytes;
}

void* at(std::uintptr_t address) {
    return reinterpret_cast<void*>(address); // NOLINT(performance-no-int-to-ptr): an address mmap gave
}

} // namespace

void* allocate(std::size_t bytes) {
    // Below a large page a request takes the usual way: a small list costs no more than it did.
    if (bytes < page_bytes) {
        return ::operator new(bytes);
    }
    // One large page more than needed, so that an aligned stretch lies inside; the rest is unmapped.
    const std::size_t size = whole_pages(bytes);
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
    mapped += size;
    return at(aligned);
}

void release(void* memory, std::size_t bytes) noexcept {
    if (bytes < page_bytes) {
        ::operator delete(memory);
        return;
    }
    ::munmap(memory, whole_pages(bytes));
    mapped -= whole_pages(bytes);
}

std::size_t mapped_bytes() noexcept {
    return mapped.load();
}

} // namespace large_pages
