/*
 * Tests the playing of chords, the turning of an error value into a chord, and the single tone
 * generator. ChordGen gets its generators from a factory, so the tests hand it fakes that write
 * each call to a shared board. Those calls come from other threads; the board therefore has a
 * lock, and the test thread waits on its condition variable until the wanted pitches sound. The
 * board must outlive the ChordGen, whose fakes still write to it when they are destroyed. The last
 * tests use the real generator and are skipped where no sound output opens.
 */
#include "qorcore/foundation/AudibleError.h"
#include "qorcore/foundation/ChordGen.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "qorcore/foundation/ToneGen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the fake tone generators did, for the test thread to wait on.
struct ToneBoard
{
    struct Tone
    {
        bool playing = false;
        double pitch = -1.0;
        bool alive = true;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Tone> tones;
    std::vector<std::string> events;

    // The sounding tones, in generator order, are the wanted ones (to rounding: pitches are computed).
    bool Sounding(const std::vector<double>& wanted)
    {
        // Takes no lock itself, so the caller must hold it; WaitForSounding does, as the wait runs
        // its condition under the lock.
        std::vector<double> pitches;
        for (const Tone& tone : tones)
            if (tone.playing)
                pitches.push_back(tone.pitch);
        if (pitches.size() != wanted.size())
            return false;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (std::abs(pitches[i] - wanted[i]) > 1e-9)
                return false;
        return true;
    }
    // Waits for the watcher threads to reach the state; the limit only ends a test that would otherwise hang.
    bool WaitForSounding(const std::vector<double>& wanted)
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before the first wait, so a state reached earlier is not missed.
        return changed.wait_for(guard, std::chrono::seconds(20), [&] { return Sounding(wanted); });
    }
    void Record(std::size_t index, const std::string& event, bool playing, double pitch)
    {
        {
            // The lock ends with this inner block, before the notify, so a woken test thread does
            // not run straight into it.
            std::lock_guard<std::mutex> guard(lock);
            tones[index].playing = playing;
            tones[index].pitch = pitch;
            events.push_back(std::to_string(index) + " " + event);
        }
        changed.notify_all();
    }
};

class FakeToneGen : public ToneGen
{
public:
    explicit FakeToneGen(ToneBoard& board) : ToneGen(NoOutput{}), m_board(board)
    {
        std::lock_guard<std::mutex> guard(board.lock);
        // The slot is remembered by index and not by pointer, because adding a later tone may move
        // the vector's elements.
        m_index = board.tones.size();
        board.tones.emplace_back();
    }
    ~FakeToneGen() override
    {
        std::lock_guard<std::mutex> guard(m_board.lock);
        // The slot stays and is just marked, so the test can still count the generators made and
        // see that they are gone.
        m_board.tones[m_index].alive = false;
    }
    int Start(double hertz) override
    {
        m_playing = true;
        m_board.Record(m_index, "start", true, hertz);
        return 1;
    }
    void Stop() override
    {
        m_playing = false;
        m_board.Record(m_index, "stop", false, -1.0);
    }
    // Passes the present playing state along, so retuning a silent tone does not make it count as
    // sounding.
    void SetFrequency(double hertz) override { m_board.Record(m_index, "retune", m_playing, hertz); }
    bool IsPlaying() const override { return m_playing; }

private:
    ToneBoard& m_board;
    std::size_t m_index = 0;
    bool m_playing = false;
};

ChordGen::ToneGenFactory FakeFactory(ToneBoard& board)
{
    return [&board] { return std::make_unique<FakeToneGen>(board); };
}

ChordGen::Chord MakeChord(std::initializer_list<double> frequencies)
{
    ChordGen::Chord chord;
    for (double f : frequencies)
        chord.Add(f);
    return chord;
}

TEST(ChordTest, AddKeepsOrderAndDropsExactRepeats)
{
    // Repeats are dropped by exact comparison: the second 440.0 goes, 440.0000001 stays. Equals
    // compares in order, so swapping the first two tones is enough to make it fail.
    ChordGen::Chord chord = MakeChord({ 440.0, 220.0, 440.0, 440.0000001 });
    EXPECT_EQ((std::vector<double>{ 440.0, 220.0, 440.0000001 }), chord.Frequencies());
    EXPECT_EQ(1, chord.Equals(MakeChord({ 440.0, 220.0, 440.0000001 })));
    EXPECT_EQ(0, chord.Equals(MakeChord({ 220.0, 440.0, 440.0000001 })));
    EXPECT_EQ(0, chord.Equals(MakeChord({ 440.0, 220.0 })));
}

TEST(ChordGenTest, FewerTonesStopTheRestAndRetuneTheFirst)
{
    ToneBoard board;
    {
        ChordGen chords(FakeFactory(board));
        chords.Start(MakeChord({ 261.0, 329.0, 392.0 }));
        ASSERT_TRUE(board.WaitForSounding({ 261.0, 329.0, 392.0 }));
        chords.SetChord(MakeChord({ 440.0 }));
        ASSERT_TRUE(board.WaitForSounding({ 440.0 }));
        {
            std::lock_guard<std::mutex> guard(board.lock);
            // The surplus tones 1 and 2 stop before tone 0 takes its new pitch, so the new note
            // does not sound together with the rest of the old chord.
            EXPECT_EQ((std::vector<std::string>{ "0 start", "1 start", "2 start", "1 stop", "2 stop", "0 retune" }),
                      board.events);
        }
        // Stopped generators are started again, not replaced.
        chords.SetChord(MakeChord({ 440.0, 550.0 }));
        ASSERT_TRUE(board.WaitForSounding({ 440.0, 550.0 }));
        chords.Stop();
        ASSERT_TRUE(board.WaitForSounding({}));
        // Declared after the ChordGen, this guard is released before it. The other way round, the
        // fakes' destructors would wait for a lock that their own thread holds.
        std::lock_guard<std::mutex> guard(board.lock);
        EXPECT_EQ(3u, board.tones.size());
    }
    for (const ToneBoard::Tone& tone : board.tones)
        EXPECT_FALSE(tone.alive);
}

TEST(AudibleErrorTest, ChordForEachBand)
{
    using A = AudibleError;
    struct Case { double error; std::vector<double> tones; };
    // The limits are 1 and 3. Up to 1 the octave sounds, above 3 the fifth, and between them one
    // tone slides from C5 down to E3: an error of 2 is half way and gives their mean.
    const Case cases[] = {
        { 0.0, { A::kC5, A::kC6 } },
        { 1.0, { A::kC5, A::kC6 } },                          // at the good limit
        { 2.0, { (A::kC5 + A::kE3) / 2 } },                   // half way
        { 3.0, { A::kE3 } },                                  // at the bad limit
        { 3.000001, { A::kC3, A::kG3 } },                     // just above it
    };
    for (const Case& c : cases) {
        const std::vector<double> got = A::ChordFor(c.error, 1.0, 3.0).Frequencies();
        ASSERT_EQ(c.tones.size(), got.size()) << c.error;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(c.tones[i], got[i], 1e-9) << c.error;
    }
    // The table compares the constants with themselves, so one of them is pinned here as a number.
    EXPECT_NEAR(164.81377845643497, A::ChordFor(3.0, 1.0, 3.0).Frequencies()[0], 1e-12);
}

TEST(AudibleErrorTest, FollowsTheErrorAndIgnoresBadInput)
{
    ToneBoard board;
    AudibleError indicator(FakeFactory(board));
    // Both pairs are refused: a good limit of zero, and a bad limit that is not above the good
    // one.
    indicator.SetParams(0.0, 5.0);
    indicator.SetParams(5.0, 5.0);
    indicator.Start(); // no valid limits yet: stays idle
    indicator.SetError(1.0);

    indicator.SetParams(1.0, 3.0);
    indicator.Start();
    indicator.SetError(0.5);
    ASSERT_TRUE(board.WaitForSounding({ AudibleError::kC5, AudibleError::kC6 }));
    indicator.SetError(-1.0);
    indicator.SetError(4.0);
    ASSERT_TRUE(board.WaitForSounding({ AudibleError::kC3, AudibleError::kG3 }));
    {
        // The ignored negative error never silenced the octave before the fifth came.
        std::lock_guard<std::mutex> guard(board.lock);
        // Going from two tones to two tones is done by retuning alone. The list also shows that
        // the idle Start above started no generator.
        EXPECT_EQ((std::vector<std::string>{ "0 start", "1 start", "0 retune", "1 retune" }), board.events);
    }
    indicator.SetError(3.0);
    ASSERT_TRUE(board.WaitForSounding({ AudibleError::kE3 }));
    indicator.Stop();
    ASSERT_TRUE(board.WaitForSounding({}));
}

class ToneGenOutputTest : public ::testing::Test
{
protected:
    // The flag command line is shared by the whole process; left set, it would keep later tests
    // silent.
    void TearDown() override { SetDevFlagCommandLine({}); }
};

TEST(ToneGenTest, OnePeriodPerBuffer)
{
    // The length is one period plus one sample: 441 Hz has 100 samples a period and gives 101, 50
    // Hz has 882 and gives 883. 30 Hz is raised to 50 and gives the same.
    EXPECT_EQ(101u, ToneGen::FillBuffer(441.0).size());
    EXPECT_EQ(883u, ToneGen::FillBuffer(50.0).size());
    EXPECT_EQ(883u, ToneGen::FillBuffer(30.0).size());
    const std::vector<unsigned char> samples = ToneGen::FillBuffer(441.0);
    // 100 samples a period: a quarter period is the crest, three quarters the trough.
    EXPECT_EQ(127, samples[0]);
    // The wave swings 125 to either side of the middle value 127, hence 252 and 2.
    EXPECT_EQ(252, samples[25]);
    EXPECT_EQ(2, samples[75]);
}

TEST_F(ToneGenOutputTest, ToneGenStartsAtFiftyHertzAtLeast)
{
    ToneGen tone;
    EXPECT_EQ(0, tone.Start(0.0));
    EXPECT_FALSE(tone.IsPlaying());
    // A start of 0 is refused above on any machine, but here it means that there is no output to
    // test with.
    if (!tone.Start(30.0))
        GTEST_SKIP() << "no sound output, not even the null device";
    EXPECT_TRUE(tone.IsPlaying());
    EXPECT_EQ(50.0, tone.GetPitch());
    tone.SetFrequency(880.0);
    EXPECT_EQ(880.0, tone.GetPitch());
    tone.Stop();
    EXPECT_FALSE(tone.IsPlaying());
    EXPECT_EQ(-1.0, tone.GetPitch());
}

TEST_F(ToneGenOutputTest, SwitchedOffToneGenOpensNothing)
{
    SetDevFlagCommandLine({ "prog", "-DEV:DISABLETONEGEN" });
    ToneGen tone;
    EXPECT_EQ(1, tone.Start(440.0));
    EXPECT_TRUE(tone.IsPlaying());
    // The switched-off generator claims to play, so callers carry on as usual, but it has no pitch
    // because no tone was opened.
    EXPECT_EQ(-1.0, tone.GetPitch());
}

} // namespace
