#pragma once
// Encodes the frames of a recording with one of the offered codecs: each frame, a bottom-up DIB of 24 or 32 bits
// per pixel, is converted to the codec's pixel format and encoded; what comes out are the stream's chunks, each
// with its key-frame flag. The encoder is set up without B-frames, so a chunk comes out for every frame given.
#include "qorcore/graphics/AVICompression.h"

#include <QByteArray>

#include <memory>
#include <vector>

class AVIVideoEncoder
{
public:
    struct Packet
    {
        QByteArray bytes;
        bool key = false;
    };

    AVIVideoEncoder();
    ~AVIVideoEncoder();
    AVIVideoEncoder(const AVIVideoEncoder&) = delete;
    AVIVideoEncoder& operator=(const AVIVideoEncoder&) = delete;

    // Whether this build's libraries can encode the codec.
    static bool Available(AVICompressionOptions::Codec codec);

    // False when the codec cannot be opened for these frames (no encoder in this build, a size it refuses).
    bool Open(const AVICompressionOptions& options, int width, int height, int bitsPerPixel, int framesPerSecond);
    // What the codec needs before the first frame, stored after the bitmap header; mostly empty.
    QByteArray Extradata() const;

    // Encodes one frame of height rows, stride bytes apart, the bottom row first; appends the chunks that came
    // out. False when the codec failed.
    bool Encode(const unsigned char* dib, int stride, std::vector<Packet>& out);
    // Drains what the codec still holds at the end of the recording.
    bool Flush(std::vector<Packet>& out);

private:
    bool Drain(std::vector<Packet>& out);

    struct State;
    std::unique_ptr<State> m_state;
};
