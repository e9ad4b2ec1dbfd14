#pragma once
// Records a rectangle of an image, frame by frame, into an AVI 1.0 file: 'RIFF' 'AVI ' with the main and one
// video stream header, the frames as chunks in the 'movi' list and an 'idx1' index with each frame's key-frame
// flag. Uncompressed frames are '00db' chunks whose rows are stored bottom-up and padded to four bytes, as a DIB
// keeps them, each a key frame. Compressed frames are '00dc' chunks, one encoded frame each, the stream header and
// the bitmap header naming the codec by its fourcc.
//
// The file is written beside its name and takes the name only when the recording is closed, so an interrupted
// recording never replaces an earlier file.
#include "platform/CObject.h"
#include "qorcore/graphics/AVICompression.h"

#include <QString>

#include <memory>

class AVIVideoEncoder;
class QImage;
class QSaveFile;

class CAVIFile : public CObject
{
public:
    CAVIFile();
    ~CAVIFile() override;
    CAVIFile(const CAVIFile&) = delete;
    CAVIFile& operator=(const CAVIFile&) = delete;

    // 1 when the recording is open. Frames of 24 or 32 bits per pixel; anything else, a non-positive size or
    // rate, or a frame too large for the format gives 0 and leaves nothing open.
    //
    // askForCompression runs the installed compression chooser, starting from this recorder's previous choice.
    // A confirmed choice is used (full frames included); when the user cancels, compressionRequired makes the
    // open fail (and no file is made), and without it the recording is uncompressed. Without a chooser, as in a
    // program without a display, the request counts as cancelled. A codec that cannot encode these frames fails
    // the open.
    int OpenNewAVI(const QString& path, int framesPerSecond, int width, int height, int bitsPerPixel,
                   bool askForCompression = false, bool compressionRequired = false);
    // Stretches the source rectangle (nearest pixel; outside the image reads black) onto the whole frame and
    // appends it. 0 when nothing is open or encoding or the write fails; the frame counter advances either way.
    int AppendFrame(const QImage& source, int x, int y, int width, int height);
    // Completes the headers and the index and gives the file its name; safe to call at any time.
    void CloseAVI();

    bool IsOpen() const { return m_file != nullptr; }
    int GetFrameBytes() const { return m_frameBytes; }
    int GetFrameCounter() const { return m_frameCounter; }
    // The compression last confirmed in the chooser: where the next request starts.
    const AVICompressionOptions& GetCompression() const { return m_compression; }
    // Whether the open recording encodes its frames.
    bool IsCompressed() const { return m_encoder != nullptr; }

    // Frame bytes of a DIB: rows of width x bits rounded up to whole 32-bit words; -1 when out of range.
    static qint64 FrameBytes(int width, int height, int bitsPerPixel);

private:
    bool WriteHeaders(const AVICodecInfo& codec, const QByteArray& extradata);
    bool WriteChunk(const QByteArray& data, bool key);
    bool PatchBufferSizes();
    void Discard();

    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<AVIVideoEncoder> m_encoder; // null: full frames
    AVICompressionOptions m_compression;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_framesPerSecond = 0;
    int m_frameBytes = 0;
    int m_frameCounter = 0;
    QByteArray m_index; // idx1 entries of the frames written
    int m_framesWritten = 0;
    quint32 m_largestChunk = 0;
    qint64 m_moviStart = 0; // file offset of the 'movi' four-character code
};
