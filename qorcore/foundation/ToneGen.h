#pragma once
// A continuous sine tone on the sound card whose pitch can change while it plays. The samples of one period are
// written again and again by a thread of the object's own; a pitch change takes effect at the next period, so it
// is heard without a gap. Without a sound card the tone goes to the sound system's null device; with the developer
// switch "DISABLETONEGEN" nothing is opened and no thread runs.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class ToneGen
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr double kLowestPitch = 50.0;
    // One period at the lowest pitch plus one sample.
    static constexpr int kBufferBytes = 883;

    ToneGen();
    virtual ~ToneGen();
    ToneGen(const ToneGen&) = delete;
    ToneGen& operator=(const ToneGen&) = delete;

    // 0 for a pitch <= 0 or when no output can be opened; pitches below 50 Hz play at 50 Hz.
    virtual int Start(double hertz);
    virtual void Stop();
    virtual void SetFrequency(double hertz);
    virtual bool IsPlaying() const { return m_tonePlaying.load() != 0; }
    // The wanted pitch, -1 when there is none.
    double GetPitch() const { return m_pitch.load(); }

    // One period of unsigned 8-bit samples (silence 127) for a pitch of at least 50 Hz: trunc(44100 / f) + 1 bytes.
    static std::vector<unsigned char> FillBuffer(double hertz);

protected:
    // For test doubles: no output and no thread.
    struct NoOutput {};
    explicit ToneGen(NoOutput);

private:
    void Play();
    bool OpenOutput();
    void CloseOutput();

    const bool m_disabled;
    std::atomic<int> m_tonePlaying{ 0 };
    std::atomic<double> m_pitch{ -1.0 };
    std::atomic<int> m_watcherRunning{ 1 };
    std::mutex m_outputLock;
    std::condition_variable m_wake;
    void* m_output = nullptr; // the sound system's handle, guarded by m_outputLock
    bool m_paced = true;      // the output blocks until it has room; guarded by m_outputLock
    std::thread m_watcherThread;
};
