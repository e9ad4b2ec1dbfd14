#include "qorcore/graphics/AVIVideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace {

struct CodecContextFree
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree
{
    void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};

AVCodecID EncoderCodecId(AVICompressionOptions::Codec codec)
{
    switch (codec) {
    case AVICompressionOptions::MotionJPEG: return AV_CODEC_ID_MJPEG;
    case AVICompressionOptions::FFV1: return AV_CODEC_ID_FFV1;
    case AVICompressionOptions::MPEG4: return AV_CODEC_ID_MPEG4;
    case AVICompressionOptions::FullFrames: break;
    }
    return AV_CODEC_ID_NONE;
}

// Quality 100 gives the finest quantiser the codecs take by default (2), quality 1 the coarsest (31).
int QuantiserFor(int quality)
{
    const int clamped = std::clamp(quality, 1, 100);
    return 2 + ((100 - clamped) * 29 + 49) / 99;
}

// The converter from the frame buffer to the codec's picture. The output range is an option of the converter:
// set once it is running, it is ignored for pictures made from RGB. Taking the input's colours at full width
// before halving them keeps the last column of an odd-width frame its own colour instead of a wrong one.
SwsContext* MakeScaler(int width, int height, AVPixelFormat from, AVPixelFormat to, bool fullRange)
{
    SwsContext* scale = sws_alloc_context();
    if (!scale)
        return nullptr;
    const bool set = av_opt_set_int(scale, "srcw", width, 0) >= 0 && av_opt_set_int(scale, "srch", height, 0) >= 0
                     && av_opt_set_int(scale, "src_format", from, 0) >= 0
                     && av_opt_set_int(scale, "dstw", width, 0) >= 0 && av_opt_set_int(scale, "dsth", height, 0) >= 0
                     && av_opt_set_int(scale, "dst_format", to, 0) >= 0
                     && av_opt_set_int(scale, "dst_range", fullRange ? 1 : 0, 0) >= 0
                     && av_opt_set_int(scale, "sws_flags", SWS_BICUBIC | SWS_FULL_CHR_H_INP, 0) >= 0;
    if (!set || sws_init_context(scale, nullptr, nullptr) < 0) {
        sws_freeContext(scale);
        return nullptr;
    }
    return scale;
}

} // namespace

struct AVIVideoEncoder::State
{
    std::unique_ptr<AVCodecContext, CodecContextFree> context;
    std::unique_ptr<AVFrame, FrameFree> frame;
    std::unique_ptr<AVPacket, PacketFree> packet;
    std::unique_ptr<SwsContext, ScaleFree> scale;
    int height = 0;
    qint64 nextPts = 0;
};

AVIVideoEncoder::AVIVideoEncoder() = default;
AVIVideoEncoder::~AVIVideoEncoder() = default;

bool AVIVideoEncoder::Available(AVICompressionOptions::Codec codec)
{
    const AVCodecID id = EncoderCodecId(codec);
    return id != AV_CODEC_ID_NONE && avcodec_find_encoder(id) != nullptr;
}

bool AVIVideoEncoder::Open(const AVICompressionOptions& options, int width, int height, int bitsPerPixel,
                           int framesPerSecond)
{
    m_state.reset();
    const AVCodec* codec = avcodec_find_encoder(EncoderCodecId(options.codec));
    if (!codec || width <= 0 || height <= 0 || framesPerSecond <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;

    auto state = std::make_unique<State>();
    state->height = height;
    state->context.reset(avcodec_alloc_context3(codec));
    state->frame.reset(av_frame_alloc());
    state->packet.reset(av_packet_alloc());
    if (!state->context || !state->frame || !state->packet)
        return false;

    AVCodecContext& context = *state->context;
    context.width = width;
    context.height = height;
    context.time_base = AVRational{ 1, framesPerSecond };
    context.framerate = AVRational{ framesPerSecond, 1 };
    // Frames go in and chunks come out one for one, in order: the AVI index has no room for reordering.
    context.max_b_frames = 0;
    context.thread_count = 1;
    bool fullRange = false;
    switch (options.codec) {
    case AVICompressionOptions::MotionJPEG:
        // Full-range 4:2:0 is what JPEG decoders everywhere expect.
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        context.color_range = AVCOL_RANGE_JPEG;
        fullRange = true;
        break;
    case AVICompressionOptions::MPEG4:
        context.pix_fmt = AV_PIX_FMT_YUV420P;
        // A key frame every second keeps the recording seekable.
        context.gop_size = std::min(framesPerSecond, 300);
        break;
    case AVICompressionOptions::FFV1:
        // Lossless from the frame buffer's own bytes; every frame stands alone, so any frame can be cut to.
        context.pix_fmt = AV_PIX_FMT_0RGB32;
        context.gop_size = 1;
        break;
    case AVICompressionOptions::FullFrames: return false;
    }
    if (AVICodecDescription(options.codec).hasQuality) {
        context.flags |= AV_CODEC_FLAG_QSCALE;
        context.global_quality = FF_QP2LAMBDA * QuantiserFor(options.quality);
    }
    if (avcodec_open2(&context, codec, nullptr) < 0)
        return false;

    AVFrame& frame = *state->frame;
    frame.format = context.pix_fmt;
    frame.width = width;
    frame.height = height;
    frame.color_range = context.color_range;
    if (av_frame_get_buffer(&frame, 0) < 0)
        return false;

    const AVPixelFormat source = bitsPerPixel == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGR0;
    state->scale.reset(MakeScaler(width, height, source, context.pix_fmt, fullRange));
    if (!state->scale)
        return false;
    m_state = std::move(state);
    return true;
}

QByteArray AVIVideoEncoder::Extradata() const
{
    if (!m_state || !m_state->context->extradata || m_state->context->extradata_size <= 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(m_state->context->extradata), m_state->context->extradata_size);
}

bool AVIVideoEncoder::Encode(const unsigned char* dib, int stride, std::vector<Packet>& out)
{
    if (!m_state || !dib || stride <= 0)
        return false;
    AVFrame& frame = *m_state->frame;
    if (av_frame_make_writable(&frame) < 0)
        return false;
    // The frame buffer is stored bottom-up; read from its last row upwards to hand the codec a top-down picture.
    const uint8_t* const rows[1] = { dib + qint64(m_state->height - 1) * stride };
    const int strides[1] = { -stride };
    if (sws_scale(m_state->scale.get(), rows, strides, 0, m_state->height, frame.data, frame.linesize)
        != m_state->height)
        return false;
    frame.pts = m_state->nextPts++;
    if (avcodec_send_frame(m_state->context.get(), &frame) < 0)
        return false;
    return Drain(out);
}

bool AVIVideoEncoder::Flush(std::vector<Packet>& out)
{
    if (!m_state)
        return true;
    if (avcodec_send_frame(m_state->context.get(), nullptr) < 0)
        return false;
    return Drain(out);
}

bool AVIVideoEncoder::Drain(std::vector<Packet>& out)
{
    AVPacket* packet = m_state->packet.get();
    for (;;) {
        const int result = avcodec_receive_packet(m_state->context.get(), packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        Packet chunk;
        chunk.bytes = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
        chunk.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(chunk));
        av_packet_unref(packet);
    }
}
