#pragma once
// Turns a changing error value into sound so that an operator can follow it without looking at the screen: at or
// below the good limit a bright octave (C5-C6), above the bad limit a low fifth (C3-G3), and in between one tone
// falling linearly from C5 to E3 as the error grows. A watcher thread of its own follows the values every 50 ms.
#include "qorcore/foundation/ChordGen.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class AudibleError
{
public:
    static constexpr double kC3 = 130.81278265029925;
    static constexpr double kE3 = 164.81377845643497;
    static constexpr double kG3 = 195.99771799087475;
    static constexpr double kC5 = 523.251130601197;
    static constexpr double kC6 = 1046.502261202394;

    // The factory makes the chord generator's tone generators (tests hand in a fake); none gives the sound card's.
    explicit AudibleError(ChordGen::ToneGenFactory factory = {});
    virtual ~AudibleError();
    AudibleError(const AudibleError&) = delete;
    AudibleError& operator=(const AudibleError&) = delete;

    // Accepted only when 0 < good < bad.
    void SetParams(double goodLimit, double badLimit);
    // Silent until an error arrives; stays idle while the limits are not valid.
    void Start();
    void Stop();
    // Negative errors are ignored: the last sound keeps playing.
    void SetError(double error);

    // The chord for an error within valid limits.
    static ChordGen::Chord ChordFor(double error, double goodLimit, double badLimit);

private:
    static bool ValidLimits(double good, double bad) { return 0 < good && good < bad; }
    void GetLimits(double& good, double& bad) const;
    void Watch();

    // The two limits change together: the watcher must never pair a new good limit with the old bad one.
    mutable std::mutex m_limitsLock;
    double m_goodLimit = -1.0;
    double m_badLimit = -1.0;
    std::atomic<double> m_error{ -1.0 };
    std::atomic<int> m_active{ 0 };
    std::unique_ptr<ChordGen> m_chordGen;
    std::atomic<int> m_keepRunning{ 1 };
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    std::thread m_watcherThread;
};
