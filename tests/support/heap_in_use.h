#pragma once

#include "large_page_allocator.h"

#include <cstddef>

#if defined(NOTEBOOK_SANITIZED)
// The sanitizers' runtime provides it; GCC ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// The bytes the program has allocated and not freed, as the allocator counts them, and the lists'
// large pages mapped beside it: what a test compares to see memory given back. Under the sanitizers
// their own allocator keeps the count.
inline std::size_t heap_in_use() {
#if defined(NOTEBOOK_SANITIZED)
    return __sanitizer_get_current_allocated_bytes() + large_pages::mapped_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + large_pages::mapped_bytes();
#endif
}
