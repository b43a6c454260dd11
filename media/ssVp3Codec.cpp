#include "media/ssVp3Codec.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

struct ssVp3Instance {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;  // being received
    AVFrame* last = nullptr;   // the last decoded frame
    bool haveLast = false;
};

void Vp3StopDecoder(ssVp3Instance* instance) {
    if (instance == nullptr)
        return;
    av_frame_free(&instance->frame);
    av_frame_free(&instance->last);
    av_packet_free(&instance->packet);
    avcodec_free_context(&instance->context);
    delete instance;
}

bool Vp3StartDecoder(ssVp3Instance** instance, int width, int height) {
    if (instance == nullptr)
        return false;
    *instance = nullptr;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP3);
    if (codec == nullptr)
        return false;
    auto* d = new ssVp3Instance;
    d->context = avcodec_alloc_context3(codec);
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    d->last = av_frame_alloc();
    if (d->context == nullptr || d->packet == nullptr || d->frame == nullptr || d->last == nullptr) {
        Vp3StopDecoder(d);
        return false;
    }
    d->context->width = d->context->coded_width = width;
    d->context->height = d->context->coded_height = height;
    // VP3.1 frame headers; one thread, so a frame comes out as it goes in.
    d->context->codec_tag = MKTAG('V', 'P', '3', '1');
    d->context->thread_count = 1;
    if (avcodec_open2(d->context, codec, nullptr) < 0) {
        Vp3StopDecoder(d);
        return false;
    }
    *instance = d;
    return true;
}

bool Vp3DecodeFrame(ssVp3Instance* d, const uint8_t* data, uint32_t size, int) {
    // An empty packet would mean the end of the stream.
    if (d == nullptr || data == nullptr || size == 0 || size > 0x7FFFFFF)
        return false;
    av_packet_unref(d->packet);
    // The packet keeps the zeroed padding the decoder reads past the data.
    if (av_new_packet(d->packet, static_cast<int>(size)) < 0)
        return false;
    std::copy(data, data + size, d->packet->data);
    if (avcodec_send_packet(d->context, d->packet) < 0)
        return false;
    bool got = false;
    for (;;) {
        const int r = avcodec_receive_frame(d->context, d->frame);
        if (r < 0)
            break;
        if (d->frame->format == AV_PIX_FMT_YUV420P && d->frame->width > 0 && d->frame->height > 0) {
            av_frame_unref(d->last);
            av_frame_move_ref(d->last, d->frame);
            d->haveLast = true;
            got = true;
        } else {
            av_frame_unref(d->frame);
        }
    }
    return got;
}

bool Vp3GetPlanes(ssVp3Instance* d, YuvPlanes* planes) {
    if (d == nullptr || planes == nullptr || !d->haveLast)
        return false;
    const AVFrame* f = d->last;
    const int h = f->height, ch = (h + 1) / 2;
    // The frame comes top-down; it is described bottom-up.
    planes->width = static_cast<uint32_t>(f->width);
    planes->height = static_cast<uint32_t>(h);
    planes->yStride = -f->linesize[0];
    planes->uvStride = -f->linesize[1];
    planes->y = f->data[0] + static_cast<intptr_t>(h - 1) * f->linesize[0];
    planes->cb = f->data[1] + static_cast<intptr_t>(ch - 1) * f->linesize[1];
    planes->cr = f->data[2] + static_cast<intptr_t>(ch - 1) * f->linesize[2];
    return f->linesize[1] == f->linesize[2];
}
