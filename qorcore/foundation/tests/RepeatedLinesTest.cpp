#include "qorcore/foundation/RepeatedLines.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Lines kept by a writer, and a clock the test steps by hand.
struct Recorder
{
    QStringList written;
    RepeatedLines::Clock::time_point now {};

    std::unique_ptr<RepeatedLines> Make(int shown = 3, std::chrono::milliseconds window = 10s)
    {
        auto lines = std::make_unique<RepeatedLines>(
            QStringLiteral("... %1 more log-ons"), [this](const QString& text) { written << text; }, shown, window);
        lines->SetClock([this] { return now; });
        return lines;
    }
    // Admits n lines and writes those admitted as "line".
    void Offer(RepeatedLines& lines, int n)
    {
        for (int i = 0; i < n; ++i)
            if (lines.Admit())
                written << QStringLiteral("line");
    }
};

TEST(RepeatedLinesTest, OneBatchCostsTheFirstFewAndOneCount)
{
    Recorder r;
    auto lines = r.Make();
    r.Offer(*lines, 60000);
    lines->BatchDone();
    EXPECT_EQ(r.written, QStringList({ "line", "line", "line", "... 59,997 more log-ons" }));
    EXPECT_EQ(lines->Omitted(), 59997);

    // A batch under the limit writes no count at all.
    Recorder small;
    auto few = small.Make();
    small.Offer(*few, 2);
    few->BatchDone();
    few.reset();
    EXPECT_EQ(small.written, QStringList({ "line", "line" }));
}

TEST(RepeatedLinesTest, AFloodOfBatchesCostsTwoCountsAWindow)
{
    Recorder r;
    auto lines = r.Make();
    for (int batch = 0; batch < 100; ++batch) {
        r.Offer(*lines, 10);
        lines->BatchDone();
        r.now += 50ms;
    }
    // 5 s into the window: the first batch's count is out, the other 99 batches' are held for the window's end.
    EXPECT_EQ(r.written, QStringList({ "line", "line", "line", "... 7 more log-ons" }));

    // The first line after the window writes the held count and opens a new window with its own few lines.
    r.now += 10s;
    r.Offer(*lines, 4);
    EXPECT_EQ(r.written.mid(4), QStringList({ "... 990 more log-ons", "line", "line", "line" }));
    EXPECT_EQ(lines->Omitted(), 7 + 990 + 1);

    // What is still counted when the object goes is written then.
    lines.reset();
    EXPECT_EQ(r.written.last(), "... 1 more log-ons");
}

TEST(RepeatedLinesTest, LinesOutsideBatchesAreCountedPerWindow)
{
    Recorder r;
    auto lines = r.Make(1, 1s);
    for (int i = 0; i < 5; ++i) {
        r.Offer(*lines, 100);
        r.now += 1s;
    }
    EXPECT_EQ(r.written, QStringList({ "line", "... 99 more log-ons", "line", "... 99 more log-ons", "line",
                                       "... 99 more log-ons", "line", "... 99 more log-ons", "line" }));
}

TEST(RepeatedLinesTest, CountsHaveThousandsSeparators)
{
    EXPECT_EQ(RepeatedLines::Count(0), "0");
    EXPECT_EQ(RepeatedLines::Count(999), "999");
    EXPECT_EQ(RepeatedLines::Count(59990), "59,990");
    EXPECT_EQ(RepeatedLines::Count(1234567890123), "1,234,567,890,123");
}

} // namespace
