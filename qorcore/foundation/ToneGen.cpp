#include "qorcore/foundation/ToneGen.h"

#include "qorcore/foundation/CCrashHandler.h"
#include "qorcore/foundation/FreeHelpers.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The sound system reports every device it cannot open on standard error; a missing sound card is an expected
// state here, and the result codes say all the caller needs.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* Pcm(void* handle)
{
    return static_cast<snd_pcm_t*>(handle);
}

} // namespace

ToneGen::ToneGen() : m_disabled(IsDevFlagSet(QStringLiteral("DISABLETONEGEN")) != 0)
{
    if (!m_disabled)
        m_watcherThread = std::thread([this] { Play(); });
}

ToneGen::ToneGen(NoOutput) : m_disabled(true) {}

ToneGen::~ToneGen()
{
    if (m_disabled)
        return;
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        m_watcherRunning.store(0);
    }
    m_wake.notify_all();
    m_watcherThread.join();
}

int ToneGen::Start(double hertz)
{
    if (m_disabled) {
        m_tonePlaying.store(1);
        return 1;
    }
    if (hertz <= 0)
        return 0;
    Stop();
    if (!OpenOutput()) {
        Stop();
        return 0;
    }
    SetFrequency(std::max(hertz, kLowestPitch));
    {
        std::lock_guard<std::mutex> lock(m_outputLock);
        m_tonePlaying.store(1);
    }
    m_wake.notify_all();
    return 1;
}

void ToneGen::Stop()
{
    m_tonePlaying.store(0);
    if (m_disabled)
        return;
    m_pitch.store(-1.0);
    CloseOutput();
}

void ToneGen::SetFrequency(double hertz)
{
    if (m_disabled || hertz <= 0)
        return;
    m_pitch.store(std::max(hertz, kLowestPitch));
}

std::vector<unsigned char> ToneGen::FillBuffer(double hertz)
{
    hertz = std::max(hertz, kLowestPitch);
    const int count = int(double(kSampleRate) / hertz) + 1;
    std::vector<unsigned char> samples(std::size_t(std::min(count, kBufferBytes)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = std::fmod(kTwoPi * hertz * double(i) / kSampleRate, kTwoPi);
        samples[i] = static_cast<unsigned char>(int(std::sin(phase) * 125.0 + 127.0));
    }
    return samples;
}

bool ToneGen::OpenOutput()
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    if (m_output)
        return true;
    static std::once_flag quietened;
    std::call_once(quietened, [] { snd_lib_error_set_handler(Quiet); });
    // The null device stands in for a missing sound card, so that callers behave the same on every machine.
    for (const char* device : { "default", "null" }) {
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0) < 0)
            continue;
        // Half a second of latency at most: short enough for a pitch change to follow within a poll or two.
        if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1, 100000)
            == 0) {
            m_output = pcm;
            m_paced = std::string_view(device) != "null";
            return true;
        }
        snd_pcm_close(pcm);
    }
    return false;
}

void ToneGen::CloseOutput()
{
    std::lock_guard<std::mutex> lock(m_outputLock);
    if (!m_output)
        return;
    snd_pcm_drop(Pcm(m_output));
    snd_pcm_close(Pcm(m_output));
    m_output = nullptr;
}

void ToneGen::Play()
{
    CCrashHandler::SetThreadExceptionHandlers();
    double queuedPitch = -1.0;
    std::vector<unsigned char> period;
    std::unique_lock<std::mutex> lock(m_outputLock);
    while (m_watcherRunning.load()) {
        const double pitch = m_pitch.load();
        if (!m_tonePlaying.load() || pitch <= 0 || !m_output) {
            queuedPitch = -1.0;
            m_wake.wait(lock);
            continue;
        }
        if (pitch != queuedPitch) {
            period = FillBuffer(pitch);
            queuedPitch = pitch;
        }
        // Writes one period at a time, so that Stop and a pitch change wait at most one period for the lock.
        const snd_pcm_sframes_t written = snd_pcm_writei(Pcm(m_output), period.data(), period.size());
        if (written < 0 && snd_pcm_recover(Pcm(m_output), int(written), 1) < 0) {
            // The device is gone: wait until the owner stops or restarts the tone.
            m_tonePlaying.store(0);
        }
        // The null device takes samples as fast as they come: the thread keeps the pace of real time itself
        // (woken early by Stop or the destructor), so a machine without sound does not spin.
        if (!m_paced)
            m_wake.wait_for(lock, std::chrono::microseconds(std::int64_t(period.size()) * 1000000 / kSampleRate));
        else {
            // Lets the owner's Stop in between two periods.
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
    }
}
