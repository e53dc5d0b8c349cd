#pragma once

// How the program's memory goes back to the system, so that it follows the list shown.
//
// A list's large blocks (its texts, its entries) are mapped from the system one by one and unmapped
// when freed: glibc would otherwise, once a few large blocks had been freed, take later ones from
// its heap, where a list read while the one before was still shown lies after it, and the heap would
// keep pages of both resident for good (a whole list's worth after another program rewrote the
// notes). Set once, before the first list is read.
void map_large_blocks_apart() noexcept;

// Hands the heap's free pages back to the system: what small allocations let go of. It walks the
// whole heap, so the program does it once the user pauses, never on the path of a keystroke.
void return_free_memory() noexcept;
