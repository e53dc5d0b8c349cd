#include "app/free_memory.h"

#include "large_page_allocator.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void return_free_memory() noexcept {
    large_pages::give_back_spares();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
