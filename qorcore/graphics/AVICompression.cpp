#include "qorcore/graphics/AVICompression.h"

#include "qorcore/graphics/AVIVideoEncoder.h"

#include <mutex>

namespace {

// Full frames first; the rest in the order the chooser lists them. MPEG-4 part 2 goes under the fourcc players
// know it by best.
const AVICodecInfo kAviCodecs[] = {
    { AVICompressionOptions::FullFrames, QStringLiteral("Full Frames (Uncompressed)"), "DIB ", 0, false },
    { AVICompressionOptions::MotionJPEG, QStringLiteral("Motion JPEG"), "MJPG", 24, true },
    { AVICompressionOptions::MPEG4, QStringLiteral("MPEG-4 Part 2 (Xvid compatible)"), "XVID", 24, true },
    { AVICompressionOptions::FFV1, QStringLiteral("FFV1 (lossless)"), "FFV1", 32, false },
};

std::mutex chooserLock;
AVICompressionChooser& InstalledChooser()
{
    static AVICompressionChooser chooser;
    return chooser;
}

} // namespace

std::vector<AVICodecInfo> OfferedAVICodecs()
{
    std::vector<AVICodecInfo> offered;
    for (const AVICodecInfo& info : kAviCodecs)
        if (info.codec == AVICompressionOptions::FullFrames || AVIVideoEncoder::Available(info.codec))
            offered.push_back(info);
    return offered;
}

const AVICodecInfo& AVICodecDescription(AVICompressionOptions::Codec codec)
{
    for (const AVICodecInfo& info : kAviCodecs)
        if (info.codec == codec)
            return info;
    return kAviCodecs[0];
}

AVICompressionChooser SetAVICompressionChooser(AVICompressionChooser chooser)
{
    const std::lock_guard<std::mutex> lock(chooserLock);
    std::swap(InstalledChooser(), chooser);
    return chooser;
}

bool ChooseAVICompression(AVICompressionOptions& options)
{
    AVICompressionChooser chooser;
    {
        const std::lock_guard<std::mutex> lock(chooserLock);
        chooser = InstalledChooser();
    }
    // Called outside the lock: the chooser runs a dialog, which may take as long as the user likes.
    return chooser && chooser(options);
}
