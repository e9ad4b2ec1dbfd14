#pragma once
// The compression a recording can use, and the codecs this build offers for it. Each codec is one AVI carries
// and common players decode; it is offered only when the FFmpeg libraries the program runs with can encode it.
//
// The choice is made by a chooser the user interface installs (the compression dialog). Without one, as in a
// program without a display, a request to choose counts as cancelled.
#include <QString>

#include <functional>
#include <vector>

struct AVICompressionOptions
{
    enum Codec { FullFrames = 0, MotionJPEG = 1, FFV1 = 2, MPEG4 = 3 };

    Codec codec = FullFrames;
    int quality = 75; // 1 (smallest files) to 100 (best pictures); used by codecs that have a quality

    bool operator==(const AVICompressionOptions& other) const
    {
        return codec == other.codec && quality == other.quality;
    }
};

struct AVICodecInfo
{
    AVICompressionOptions::Codec codec;
    QString name;   // as the user sees it
    char fourcc[5]; // the stream handler and the bitmap header's compression; "DIB " for full frames
    int bitCount;   // the bitmap header's bits per pixel: what the decoded picture has; 0: the recording's
    bool hasQuality;
};

// The codecs offered, full frames first. Full frames are always there.
std::vector<AVICodecInfo> OfferedAVICodecs();
// The description of a codec, offered or not.
const AVICodecInfo& AVICodecDescription(AVICompressionOptions::Codec codec);

// Shows the choice to the user, starting from the options given, and leaves the confirmed choice in them; false
// when the user cancelled.
using AVICompressionChooser = std::function<bool(AVICompressionOptions& options)>;
// Installs the chooser for the process (empty: none, requests count as cancelled); returns the previous one.
AVICompressionChooser SetAVICompressionChooser(AVICompressionChooser chooser);
// Runs the installed chooser; false without one.
bool ChooseAVICompression(AVICompressionOptions& options);
