#include "large_page_allocator.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t page = large_pages::page_bytes;

// What mincore says of each small page of the range (bit 0: in memory); nothing when a page of it is
// not mapped.
std::optional<std::vector<unsigned char>> page_states(void* start, std::size_t bytes) {
    const auto small_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> states((bytes + small_page - 1) / small_page);
    if (mincore(start, bytes, states.data()) != 0) {
        return std::nullopt;
    }
    return states;
}

bool is_mapped(void* start, std::size_t bytes) {
    return page_states(start, bytes).has_value();
}

bool is_resident(void* start, std::size_t bytes) {
    const std::optional<std::vector<unsigned char>> states = page_states(start, bytes);
    return states && std::ranges::all_of(*states, [](unsigned char state) { return (state & 1U) != 0; });
}

char* bytes_at(void* memory, std::size_t offset) {
    return static_cast<char*>(memory) + offset;
}

// Waits, for a while at most, until the spares hold `bytes`.
bool spares_reach(std::size_t bytes) {
    for (int wait = 0; wait < 10'000; ++wait) {
        if (large_pages::spare_bytes() == bytes) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

// A mapping released stays for the next requests it can serve, each taking the smallest one big
// enough and leaving what it does not need for the next; all go back to the system at once.
TEST(LargePages, ReleasedMappingsServeLaterRequestsUntilGivenBack) {
    large_pages::give_back_spares();
    const std::size_t mapped_before = large_pages::mapped_bytes();

    void* four = large_pages::allocate(3 * page + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(four) % page, 0U) << "aligned to large pages";
    void* one = large_pages::allocate(page);
    EXPECT_EQ(large_pages::mapped_bytes(), mapped_before + 5 * page);
    large_pages::release(four, 3 * page + 1);
    large_pages::release(one, page);
    EXPECT_EQ(large_pages::mapped_bytes(), mapped_before);
    EXPECT_EQ(large_pages::spare_bytes(), 5 * page);
    EXPECT_TRUE(is_mapped(four, 4 * page)) << "kept for reuse";

    EXPECT_EQ(large_pages::allocate(page), one) << "the smallest spare that serves the request";
    void* two = large_pages::allocate(2 * page);
    EXPECT_EQ(two, four) << "a larger spare, cut to the request";
    EXPECT_EQ(large_pages::spare_bytes(), 2 * page);
    EXPECT_EQ(large_pages::allocate(page), bytes_at(four, 2 * page)) << "what was cut off serves the next";
    EXPECT_EQ(large_pages::spare_bytes(), page);

    void* fresh = large_pages::allocate(3 * page);
    EXPECT_TRUE(is_mapped(fresh, 3 * page)) << "no spare big enough: a mapping of its own";
    large_pages::release(fresh, 3 * page);
    large_pages::release(two, 2 * page);
    large_pages::release(bytes_at(four, 2 * page), page);
    large_pages::release(one, page);
    EXPECT_TRUE(is_mapped(four, 4 * page));
    large_pages::give_back_spares();
    EXPECT_EQ(large_pages::spare_bytes(), 0U);
    for (void* released : {fresh, four, one}) {
        EXPECT_FALSE(is_mapped(released, page)) << "given back";
    }
    EXPECT_FALSE(is_mapped(bytes_at(four, 3 * page), page));
}

// Below a large page a request is the heap's: never kept, never counted.
TEST(LargePages, SmallRequestsAreTheHeaps) {
    large_pages::give_back_spares();
    const std::size_t mapped_before = large_pages::mapped_bytes();
    void* small = large_pages::allocate(page - 1);
    EXPECT_EQ(large_pages::mapped_bytes(), mapped_before);
    large_pages::release(small, page - 1);
    EXPECT_EQ(large_pages::spare_bytes(), 0U);
}

// Spares made ready on another thread have their pages in memory before a request takes them, are
// made again as requests take them, and come to no more than asked for in all.
TEST(LargePages, SparesKeptReadyHaveTheirPagesInMemory) {
    large_pages::give_back_spares();
    {
        std::jthread ready(large_pages::keep_spares_ready, 20 * page);
        ASSERT_TRUE(spares_reach(16 * page)) << large_pages::spare_bytes();
        void* first = large_pages::allocate(page);
        EXPECT_TRUE(is_resident(first, page));
        ASSERT_TRUE(spares_reach(19 * page)) << "made again up to the most asked for: " << large_pages::spare_bytes();
        void* second = large_pages::allocate(4 * page);
        EXPECT_TRUE(is_resident(second, 4 * page));
        large_pages::release(second, 4 * page);
        large_pages::release(first, page);
    }
    EXPECT_EQ(large_pages::spare_bytes(), 20 * page);
    large_pages::give_back_spares();
    EXPECT_EQ(large_pages::spare_bytes(), 0U);
}

// Spares too small for the largest request, such as the text blocks of an earlier list, do not stop
// a spare of a whole stretch from being made ready: the next list's entries take it.
TEST(LargePages, SmallSparesDoNotStandInForAStretchMadeReady) {
    large_pages::give_back_spares();
    std::vector<void*> blocks(8);
    std::ranges::generate(blocks, [] { return large_pages::allocate(page); });
    for (void* block : blocks) {
        large_pages::release(block, page);
    }
    {
        std::jthread ready(large_pages::keep_spares_ready, 6 * page);
        ASSERT_TRUE(spares_reach(14 * page)) << large_pages::spare_bytes();
        void* entries = large_pages::allocate(6 * page);
        EXPECT_TRUE(is_resident(entries, 6 * page));
        EXPECT_EQ(std::ranges::find(blocks, entries), blocks.end()) << "not one of the small spares";
        large_pages::release(entries, 6 * page);
    }
    large_pages::give_back_spares();
}
