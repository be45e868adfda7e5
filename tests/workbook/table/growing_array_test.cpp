// The array a table's columns grow in: values kept in order while it grows
// from malloc's memory into pages of its own and on through larger ranges;
// copies independent of their original; room reserved ahead used in place;
// memory taken in proportion to the values held, however large the room.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/workbook/table/growing_array.h"

namespace wb = velorin::workbook;

namespace {

TEST(GrowingArray, KeepsEveryValueAsItGrowsIntoPagesOfItsOwn) {
    wb::GrowingArray<double> a;
    // 3,000,000 doubles: past malloc's memory, then moved page range by page range.
    constexpr std::uint32_t kCount = 3000000;
    for (std::uint32_t i = 0; i < kCount; ++i) a.push_back(i * 0.5);
    ASSERT_EQ(a.size(), kCount);
    EXPECT_GE(a.capacity(), kCount);
    for (std::uint32_t i = 0; i < kCount; i += 997) ASSERT_EQ(a[i], i * 0.5) << i;
    EXPECT_EQ(a.back(), (kCount - 1) * 0.5);
}

TEST(GrowingArray, ACopyIsItsOwn) {
    for (const std::uint32_t count : {10u, 100000u}) {  // in malloc's memory, in pages of its own
        SCOPED_TRACE(count);
        wb::GrowingArray<std::uint32_t> a;
        for (std::uint32_t i = 0; i < count; ++i) a.push_back(i);
        wb::GrowingArray<std::uint32_t> b = a;
        b[0] = 7;
        b.push_back(1);
        EXPECT_EQ(a[0], 0u);
        EXPECT_EQ(a.size(), count);
        EXPECT_EQ(b.size(), count + 1);
        EXPECT_EQ(b[count - 1], count - 1);
        a = b;
        EXPECT_EQ(a[0], 7u);
        EXPECT_EQ(a.size(), count + 1);
        wb::GrowingArray<std::uint32_t> c = std::move(a);
        EXPECT_EQ(c.size(), count + 1);
        EXPECT_EQ(a.size(), 0u);
    }
}

// Growing from pages of its own into larger ones keeps every value up to the
// last one before the move, whether the pages are moved (Linux) or copied
// into fresh ones (elsewhere, and in the portable build); a move by reserve()
// keeps them too, and the array grows on from there.
TEST(GrowingArray, PagesGrowIntoLargerPagesWithEveryValue) {
    struct Case {
        const char* what;
        std::size_t filled;    // values pushed before the move; 0: the whole room
        std::size_t reserved;  // reserve() before pushing on; 0: pushing alone moves it
    };
    const Case cases[] = {
        {"full pages moved by a push", 0, 0},
        {"half-full pages moved by reserve", 40000, 1000000},
        {"full pages moved by reserve", 0, 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wb::GrowingArray<std::uint64_t> a;
        a.reserve(70000);  // 560,000 bytes: pages of its own
        const std::size_t room = a.capacity();
        ASSERT_GE(room, 70000u);
        const std::size_t filled = c.filled ? c.filled : room;  // up to the last value of the room
        for (std::uint64_t i = 0; i < filled; ++i) a.push_back(i * 7 + 1);
        if (c.reserved) a.reserve(c.reserved);
        for (std::uint64_t i = filled; i < filled + room; ++i) a.push_back(i * 7 + 1);
        EXPECT_GT(a.capacity(), room);
        ASSERT_EQ(a.size(), filled + room);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], i * 7 + 1) << i;
        if (c.reserved) {
            EXPECT_GE(a.capacity(), c.reserved);
        }
    }
}

TEST(GrowingArray, ReservedRoomIsFilledInPlace) {
    wb::GrowingArray<double> a;
    a.reserve(1000000);
    const double* first = a.begin();
    for (int i = 0; i < 1000000; ++i) a.push_back(i);
    EXPECT_EQ(a.begin(), first);  // never moved
    EXPECT_EQ(a[999999], 999999.0);
}

TEST(GrowingArray, AssignFillsAndConverts) {
    wb::GrowingArray<std::uint32_t> texts;
    for (std::uint32_t i = 0; i < 70000; ++i) texts.push_back(i * 3);
    wb::GrowingArray<double> values;
    values.push_back(-1);
    values.assignFrom(texts);
    ASSERT_EQ(values.size(), 70000u);
    EXPECT_EQ(values[69999], 209997.0);
    wb::GrowingArray<std::uint8_t> kinds;
    kinds.assign(300000, 2);
    EXPECT_EQ(kinds.size(), 300000u);
    EXPECT_EQ(kinds[299999], 2);
    texts.release();
    EXPECT_EQ(texts.size(), 0u);
    EXPECT_EQ(texts.capacity(), 0u);
}

// Only Linux's build gives large arrays pages of their own; elsewhere they
// live in malloc's memory, where the kernel's count of touched pages means
// nothing for one array.
#if defined(__linux__) && !(defined(VELORIN_PORTABLE) && VELORIN_PORTABLE)
// Bytes of the array's room that are in memory (pages touched), by mincore.
template <class T>
std::size_t residentBytes(const wb::GrowingArray<T>& a) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t bytes = a.capacity() * sizeof(T);
    std::vector<unsigned char> in((bytes + page - 1) / page);
    if (::mincore(const_cast<T*>(a.begin()), bytes, in.data()) != 0) return ~std::size_t{0};
    std::size_t n = 0;
    for (const unsigned char c : in) n += c & 1;
    return n * page;
}

TEST(GrowingArray, TakesMemoryForTheValuesHeldNotForItsRoom) {
    // 64 MiB of room, as a hint from a file may ask for.
    constexpr std::size_t kRoom = std::size_t{8} << 20;
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    wb::GrowingArray<double> a;
    a.reserve(kRoom);
    for (int i = 0; i < 100; ++i) a.push_back(i);
    // A few values: a few small pages, never a huge one.
    EXPECT_LE(residentBytes(a), std::size_t{64} << 10);
    // Past the huge page mark (256 KiB): at most one huge page beyond the values.
    for (std::size_t i = 100; i < 1000000; ++i) a.push_back(static_cast<double>(i));
    EXPECT_LE(residentBytes(a), a.size() * sizeof(double) + kHuge);
    EXPECT_GE(residentBytes(a), a.size() * sizeof(double));
    for (std::size_t i = 0; i < a.size(); i += 4999) ASSERT_EQ(a[i], static_cast<double>(i)) << i;
    // A copy holds its values only.
    const wb::GrowingArray<double> b = a;
    EXPECT_LE(residentBytes(b), b.size() * sizeof(double) + kHuge);
    EXPECT_EQ(b[999999], 999999.0);
}

// Whether the kernel gives huge pages where a program asks for them.
bool hugePagesOnRequest() {
    std::FILE* f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (f == nullptr) return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && (std::strstr(line, "[always]") || std::strstr(line, "[madvise]"));
}

// Arrays that fill densely take a huge page once they hold 16 KiB, in
// malloc's memory or in a large room reserved ahead, while the process's
// budget of such pages lasts; past it they hold little beyond their values
// until the 256 KiB mark, and an array let go gives its page back.
TEST(GrowingArray, DenseArraysTakeAHugePageEarlyWhileTheBudgetLasts) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    constexpr std::size_t kValues = 4096;  // 32 KiB of doubles
    const bool huge = hugePagesOnRequest();
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "in a large reserved room" : "grown from malloc's memory");
        std::vector<wb::GrowingArray<double>> arrays(wb::kEarlyHugePagesBudget + 4);
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            if (reserved) arrays[k].reserve(1000000);
            for (std::size_t i = 0; i < kValues; ++i) arrays[k].push_back(static_cast<double>(k * kValues + i));
        }
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            SCOPED_TRACE(k);
            for (std::size_t i = 0; i < kValues; i += 511) ASSERT_EQ(arrays[k][i], static_cast<double>(k * kValues + i));
            if (k < wb::kEarlyHugePagesBudget) {
                if (huge) {
                    EXPECT_GE(residentBytes(arrays[k]), kHuge);
                }
            } else if (reserved) {
                // Past the budget, a large room holds small pages only (in
                // malloc's memory the count would include its neighbours').
                EXPECT_LE(residentBytes(arrays[k]), kValues * sizeof(double) + (std::size_t{64} << 10));
            }
        }
        // Let go, the pages go back to the budget.
        arrays.clear();
        wb::GrowingArray<double> again;
        for (std::size_t i = 0; i < kValues; ++i) again.push_back(static_cast<double>(i));
        if (huge) {
            EXPECT_GE(residentBytes(again), kHuge);
        }
    }
}
#endif

}  // namespace
