// The count of live host objects, as every test through the host kit ends
// by checking it: exact however many are alive and in whatever order they
// go, addresses that crowd one place of the table among them, with pinned
// objects never counted as strays.
#include "hostkit/core/live_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "hostkit/core/pointer_table.h"

namespace {

using hostkit::LiveObjects;
using hostkit::PointerTable;

// Addresses far apart by powers of two (which meet in one place of a table
// that takes their low bits) and close together (blocks made in a row), on
// 32-bit and 64-bit pointers alike; each group has its own offset, so that
// no address stands twice.
std::vector<const void*> Addresses() {
    constexpr unsigned kPointerBits = sizeof(void*) * 8;
    constexpr std::uintptr_t kBase = std::uintptr_t{1} << (kPointerBits - 4);
    constexpr std::uintptr_t kPerGroup = 3000;
    std::vector<const void*> addresses;
    for (std::uintptr_t i = 1; i <= kPerGroup; ++i) {
        addresses.push_back(reinterpret_cast<const void*>(kBase + i * 16));
        addresses.push_back(reinterpret_cast<const void*>(kBase + 8 + (i << 20)));
        addresses.push_back(reinterpret_cast<const void*>(kBase + 4 + (i << (kPointerBits - 12))));
    }
    return addresses;
}

TEST(PointerTableTest, AgreesWithAMapThroughPutsAndRemovalsInAnyOrder) {
    PointerTable<int> table;
    std::map<const void*, int> expected;
    std::vector<const void*> addresses = Addresses();
    std::mt19937 random(28);
    for (int round = 0; round < 4; ++round) {
        std::shuffle(addresses.begin(), addresses.end(), random);
        for (std::size_t i = 0; i < addresses.size(); ++i) {
            const void* key = addresses[i];
            if ((i + static_cast<std::size_t>(round)) % 3 == 0) {
                EXPECT_EQ(table.erase(key), expected.erase(key) == 1);
            } else {
                table.put(key, static_cast<int>(i));
                expected[key] = static_cast<int>(i);
            }
            ASSERT_EQ(table.size(), expected.size());
        }
        for (const void* key : addresses) {
            const int* value = table.find(key);
            const auto at = expected.find(key);
            ASSERT_EQ(value != nullptr, at != expected.end());
            if (value != nullptr) {
                EXPECT_EQ(*value, at->second);
            }
        }
    }
    std::size_t visited = 0;
    table.forEach([&](const void* key, int value) {
        ++visited;
        EXPECT_EQ(expected.at(key), value);
    });
    EXPECT_EQ(visited, expected.size());
}

TEST(LiveObjectsTest, CountsAndStraysStayExactAndPinnedObjectsAreNoStrays) {
    LiveObjects& live = LiveObjects::instance();
    const std::size_t before = live.count();
    const std::size_t straysBefore = live.strays();
    std::vector<const void*> addresses = Addresses();
    for (const void* a : addresses) live.add(a, "test object");
    live.pin(addresses[0]);
    live.pin(addresses[5000]);
    EXPECT_EQ(live.count(), before + addresses.size());
    EXPECT_EQ(live.strays(), straysBefore + addresses.size() - 2);
    std::mt19937 random(4);
    std::shuffle(addresses.begin(), addresses.end(), random);
    const std::vector<const void*> kept(addresses.begin(), addresses.begin() + 3);
    for (std::size_t i = 3; i < addresses.size(); ++i) live.remove(addresses[i]);
    EXPECT_EQ(live.count(), before + kept.size());
    // The strays left are the kept ones that are not pinned, each named.
    std::size_t pinnedKept = 0;
    for (const void* a : kept)
        pinnedKept += (a == Addresses()[0] || a == Addresses()[5000]) ? 1 : 0;
    EXPECT_EQ(live.strays(), straysBefore + kept.size() - pinnedKept);
    std::size_t named = 0;
    for (const std::string& line : live.describe()) named += line.rfind("test object at ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(named, kept.size() - pinnedKept);
    for (const void* a : kept) live.remove(a);
    EXPECT_EQ(live.count(), before);
    EXPECT_EQ(live.strays(), straysBefore);
}

}  // namespace
