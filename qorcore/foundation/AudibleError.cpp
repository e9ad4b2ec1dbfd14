/*
 * Callers only store limits, an error and an active flag; the watcher thread reads them in rounds
 * and turns them into chords. An error of -1 means that none has arrived, which keeps the watcher
 * from setting a chord. The limits have their own mutex because they form a pair, while the wake
 * mutex serves only to end the watcher early.
 */
#include "qorcore/foundation/AudibleError.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <chrono>
#include <tuple>

AudibleError::AudibleError(ChordGen::ToneGenFactory factory)
    : m_chordGen(std::make_unique<ChordGen>(std::move(factory)))
{
    // Started last, when the chord generator and the flags it reads exist.
    m_watcherThread = std::thread([this] { Watch(); });
}

AudibleError::~AudibleError()
{
    Stop();
    {
        // Under the lock the flag cannot change between the watcher's check and its sleep, which
        // would lose the wake-up and delay the join by up to 50 ms.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_keepRunning.store(0);
    }
    m_wake.notify_all();
    m_watcherThread.join();
    // Only after the join, since the watcher calls into the generator.
    m_chordGen.reset();
}

void AudibleError::SetParams(double goodLimit, double badLimit)
{
    if (!ValidLimits(goodLimit, badLimit))
        return;
    std::lock_guard<std::mutex> lock(m_limitsLock);
    m_goodLimit = goodLimit;
    m_badLimit = badLimit;
}

void AudibleError::GetLimits(double& good, double& bad) const
{
    std::lock_guard<std::mutex> lock(m_limitsLock);
    good = m_goodLimit;
    bad = m_badLimit;
}

void AudibleError::Start()
{
    Stop();
    double good = 0.0, bad = 0.0;
    GetLimits(good, bad);
    if (!ValidLimits(good, bad))
        return;
    // An error set before Start is forgotten.
    m_error.store(-1.0);
    m_active.store(1);
    m_chordGen->Start(ChordGen::Chord());
}

void AudibleError::Stop()
{
    m_active.store(0);
    m_error.store(-1.0);
    m_chordGen->Stop();
}

void AudibleError::SetError(double error)
{
    if (error >= 0)
        m_error.store(error);
}

ChordGen::Chord AudibleError::ChordFor(double error, double goodLimit, double badLimit)
{
    ChordGen::Chord chord;
    if (error <= goodLimit) {
        chord.Add(kC5);
        chord.Add(kC6);
    } else if (error > badLimit) {
        chord.Add(kC3);
        chord.Add(kG3);
    } else {
        // With limits 1 and 3, an error of 2 is halfway: 523.25 - 0.5 * 358.44 gives about 344 Hz.
        // At exactly 3 the tone is E3.
        chord.Add(kC5 - (error - goodLimit) / (badLimit - goodLimit) * (kC5 - kE3));
    }
    return chord;
}

void AudibleError::Watch()
{
    CCrashHandler::SetThreadExceptionHandlers();
    bool anyApplied = false;
    std::tuple<double, double, double> applied{ -1.0, -1.0, -1.0 };
    std::unique_lock<std::mutex> wakeLock(m_wakeLock);
    while (m_keepRunning.load()) {
        const double error = m_error.load();
        double good = 0.0, bad = 0.0;
        GetLimits(good, bad);
        if (m_active.load() && error >= 0 && ValidLimits(good, bad)) {
            const auto now = std::make_tuple(error, good, bad);
            if (!anyApplied || applied != now) {
                m_chordGen->SetChord(ChordFor(error, good, bad));
                applied = now;
                anyApplied = true;
            }
        } else {
            // Forgotten, so that the next valid state is applied anew even when its values are the same.
            anyApplied = false;
        }
        // The wait releases the lock, so the destructor can get in. New values do not wake it;
        // they are picked up in the next round.
        m_wake.wait_for(wakeLock, std::chrono::milliseconds(50), [this] { return m_keepRunning.load() == 0; });
    }
}
