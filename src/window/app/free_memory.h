#pragma once

// Hands the memory the lists let go of back to the system: the large mappings kept for reuse, and
// the heap's free pages. glibc keeps freed blocks for later use, and a list read while the one before
// was still shown lies after it in the heap: once the old one is freed, its pages would stay resident
// for good, a whole list's worth after another program rewrote the notes. Handed back at once, the
// next list would fault them in again on the path of a keystroke: the program does it once the user
// pauses.
void return_free_memory() noexcept;
