/*
 * Keeps callers and sound apart: the public methods only store a wanted chord and a playing flag,
 * and the watcher thread alone turns them into calls on the tone generators. Each poll compares
 * the wanted chord with the one applied last, so changes that come and go between two polls are
 * never heard. Stop therefore returns before the tones have ended.
 */
#include "qorcore/foundation/ChordGen.h"

#include "qorcore/foundation/CCrashHandler.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

constexpr std::chrono::milliseconds kPoll(50);

} // namespace

void ChordGen::Chord::Add(double frequency)
{
    if (std::find(m_frequencies.begin(), m_frequencies.end(), frequency) == m_frequencies.end())
        m_frequencies.push_back(frequency);
}

int ChordGen::Chord::Equals(const Chord& other) const
{
    return m_frequencies == other.m_frequencies ? 1 : 0;
}

ChordGen::ChordGen(ToneGenFactory factory)
    : m_factory(factory ? std::move(factory) : ToneGenFactory([] { return std::make_unique<ToneGen>(); }))
{
    // Started in the constructor's body, when every member the watcher uses already exists.
    m_watcherThread = std::thread([this] { Watch(); });
}

ChordGen::~ChordGen()
{
    Stop();
    {
        // The watcher holds this lock except while it sleeps, so the flag cannot change between
        // its test and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_keepRunning.store(0);
    }
    m_wake.notify_all();
    // Only after the join may this thread touch the generators.
    m_watcherThread.join();
    m_toneGens.clear();
}

void ChordGen::Start(const Chord& chord)
{
    Stop();
    SetChord(chord);
    m_playing.store(1);
}

void ChordGen::Stop()
{
    m_playing.store(0);
    CriticalSectionLock lock(m_lock);
    m_chord = Chord();
}

void ChordGen::SetChord(const Chord& chord)
{
    CriticalSectionLock lock(m_lock);
    m_chord = chord;
}

void ChordGen::Watch()
{
    CCrashHandler::SetThreadExceptionHandlers();
    std::optional<Chord> applied;
    std::unique_lock<std::mutex> wakeLock(m_wakeLock);
    while (m_keepRunning.load()) {
        if (m_playing.load()) {
            Chord wanted;
            {
                // Held just for the copy, so callers never wait for a generator.
                CriticalSectionLock lock(m_lock);
                wanted = m_chord;
            }
            if (!applied || !wanted.Equals(*applied)) {
                Apply(wanted);
                applied = wanted;
            }
        } else if (applied) {
            Apply(Chord());
            applied.reset();
        }
        m_wake.wait_for(wakeLock, kPoll, [this] { return m_keepRunning.load() == 0; });
    }
}

void ChordGen::Apply(const Chord& chord)
{
    const std::vector<double>& tones = chord.Frequencies();
    // Going from three tones to two stops generator 2 and retunes 0 and 1 without a restart.
    for (std::size_t i = tones.size(); i < m_toneGens.size(); ++i)
        m_toneGens[i]->Stop();
    for (std::size_t i = 0; i < tones.size(); ++i) {
        if (i == m_toneGens.size()) {
            m_toneGens.push_back(m_factory());
            m_toneGens.back()->Start(tones[i]);
        } else if (m_toneGens[i]->IsPlaying()) {
            m_toneGens[i]->SetFrequency(tones[i]);
        } else {
            m_toneGens[i]->Start(tones[i]);
        }
    }
}
