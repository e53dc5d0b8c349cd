#include "app/free_memory.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void map_large_blocks_apart() noexcept {
#if defined(__GLIBC__)
    // glibc's own starting threshold, fixed: setting it stops glibc from raising it as blocks are
    // freed, which is what moves large blocks into the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void return_free_memory() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
