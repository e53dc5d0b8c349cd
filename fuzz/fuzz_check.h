#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property stops the fuzzer with the input that broke it.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// The statement must throw `Exception` (and change nothing, which the caller checks).
#define FUZZ_CHECK_THROWS(statement, Exception)                                                                        \
    do {                                                                                                               \
        bool thrown = false;                                                                                           \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const Exception&) {                                                                                   \
            thrown = true;                                                                                             \
        }                                                                                                              \
        FUZZ_CHECK(thrown);                                                                                            \
    } while (false)
