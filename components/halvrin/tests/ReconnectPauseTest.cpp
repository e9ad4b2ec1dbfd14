#include "components/halvrin/ReconnectPause.h"

#include <gtest/gtest.h>

using Halvrin::ReconnectPause;
using namespace std::chrono_literals;

TEST(ReconnectPauseTest, GrowsWhileLinksDropSoonAndStartsOverAfterOneThatLasted)
{
    constexpr auto kShort = ReconnectPause::kShortest;
    constexpr auto kLong = ReconnectPause::kLongest;
    constexpr auto kLasting = ReconnectPause::kLasting;
    const struct
    {
        ReconnectPause::Millis lasted;
        ReconnectPause::Millis pause;
    } drops[] = {
        { 0ms, kShort },                  // the first drop of a link that never lasted
        { 5ms, 2 * kShort },              // doubling...
        { kLasting - 1ms, 4 * kShort },   // ...as long as no link lasted
        { 0ms, 8 * kShort },
        { 0ms, 16 * kShort },
        { 0ms, kLong },                   // capped
        { 0ms, kLong },
        { kLasting, kShort },             // a link that lasted: a quick retry
        { 0ms, 2 * kShort },              // and the doubling starts over
    };
    ReconnectPause pause;
    int i = 0;
    for (const auto& drop : drops) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(pause.AfterDrop(drop.lasted), drop.pause);
    }
    // A failed connect does not wait the grown pause: a controller that comes back is found soon.
    EXPECT_EQ(pause.AfterFailedConnect(), kShort);
    static_assert(16 * kShort < kLong && 32 * kShort > kLong, "the table's cap row expects five doublings");
}
