#pragma once
// Plays a set of simultaneous tones through one tone generator per note. Callers on any thread hand over the chord
// they want; a watcher thread of the object's own applies each change to the generators within a poll (50 ms).
// Generators are reused from chord to chord and kept until the object goes.
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/ToneGen.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ChordGen
{
public:
    class Chord
    {
    public:
        virtual ~Chord() = default;
        // Appends the frequency (hertz) unless the chord holds exactly that value already.
        void Add(double frequency);
        // 1 when both hold exactly the same frequencies in the same order.
        int Equals(const Chord& other) const;
        const std::vector<double>& Frequencies() const { return m_frequencies; }

    private:
        std::vector<double> m_frequencies;
    };

    using ToneGenFactory = std::function<std::unique_ptr<ToneGen>()>;

    // The factory makes each tone generator (tests hand in a fake); none gives the sound card's.
    explicit ChordGen(ToneGenFactory factory = {});
    virtual ~ChordGen();
    ChordGen(const ChordGen&) = delete;
    ChordGen& operator=(const ChordGen&) = delete;

    void Start(const Chord& chord);
    void Stop();
    void SetChord(const Chord& chord);

private:
    void Watch();
    void Apply(const Chord& chord);

    ToneGenFactory m_factory;
    std::atomic<int> m_playing{ 0 };
    Chord m_chord;
    CriticalSectionWrapper m_lock;
    std::vector<std::unique_ptr<ToneGen>> m_toneGens; // the watcher's alone while it runs
    std::atomic<int> m_keepRunning{ 1 };
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_watcherThread;
};
