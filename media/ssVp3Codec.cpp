/*
 * Runs VP3 decoding through libavcodec, which is opened with dlopen on the first decoder start.
 * Functions resolves the needed functions into a table once under a mutex, and records and prints
 * any failure. Vp3UseLibraries resets that state so the next start tries other files. Each
 * ssVp3Instance holds a codec context, a packet, a frame being received and the last good frame.
 * Vp3DecodeFrame copies a compressed frame into the packet, sends it, drains the output and keeps
 * the last planar 4:2:0 frame, and Vp3GetPlanes describes that frame bottom-up.
 */
#include "media/ssVp3Codec.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

// The decoder library is loaded when the first movie starts: it brings
// dozens of libraries (encoders, image and text stacks) that a program that
// never plays a movie need not map at start-up. Only the headers are used
// at build time, for the structures' layout and the library's major version.
namespace {

#define CQX_STR2(x) #x
#define CQX_STR(x) CQX_STR2(x)
// The file names carry the headers' major versions, so the library that loads matches the
// structure layout compiled against.
constexpr const char* kAvcodecName = "libavcodec.so." CQX_STR(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvutilName = "libavutil.so." CQX_STR(LIBAVUTIL_VERSION_MAJOR);

// One list of names both declares the table's fields and resolves them, so a function added here
// is declared and looked up alike.
#define CQX_AVCODEC_FUNCTIONS(X)                                                               \
    X(avcodec_find_decoder) X(avcodec_alloc_context3) X(avcodec_open2) X(avcodec_free_context) \
    X(avcodec_send_packet) X(avcodec_receive_frame) X(av_packet_alloc) X(av_packet_free)       \
    X(av_packet_unref) X(av_new_packet)
#define CQX_AVUTIL_FUNCTIONS(X) \
    X(av_log_set_level) X(av_frame_alloc) X(av_frame_free) X(av_frame_unref) X(av_frame_move_ref)

struct Av {
// Each field has the type of a pointer to the header's own declaration.
#define CQX_AV_FIELD(name) decltype(&::name) name = nullptr;
    CQX_AVCODEC_FUNCTIONS(CQX_AV_FIELD)
    CQX_AVUTIL_FUNCTIONS(CQX_AV_FIELD)
#undef CQX_AV_FIELD
};

struct Loader {
    std::mutex lock;
    bool tried = false;
    bool loaded = false;
    std::string avcodec = kAvcodecName;
    std::string avutil = kAvutilName;
    std::string error;
    Av av;
};

Loader& TheLoader() {
    static Loader loader;
    return loader;
}

bool LoadLibraries(Loader& l) {
    // avcodec is opened only if avutil loaded. RTLD_NOW reports unresolved symbols here instead of
    // at a first call, and RTLD_LOCAL keeps the libraries' symbols out of later lookups.
    void* util = ::dlopen(l.avutil.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* codec = util != nullptr ? ::dlopen(l.avcodec.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (codec == nullptr) {
        const char* e = ::dlerror();
        l.error = (util == nullptr ? l.avutil : l.avcodec) + " cannot be loaded (" +
                  (e != nullptr ? e : "unknown") + ")";
        if (util != nullptr)
            ::dlclose(util);
        return false;
    }
    Av av;
    bool ok = true;
// Every name is looked up, but only the first missing one is recorded in the error.
#define CQX_AV_RESOLVE(lib, name)                                               \
    av.name = reinterpret_cast<decltype(av.name)>(::dlsym(lib, #name));         \
    if (av.name == nullptr && ok) {                                             \
        ok = false;                                                             \
        l.error = "the decoder library has no " #name;                          \
    }
#define CQX_AV_RESOLVE_CODEC(name) CQX_AV_RESOLVE(codec, name)
#define CQX_AV_RESOLVE_UTIL(name) CQX_AV_RESOLVE(util, name)
    CQX_AVCODEC_FUNCTIONS(CQX_AV_RESOLVE_CODEC)
    CQX_AVUTIL_FUNCTIONS(CQX_AV_RESOLVE_UTIL)
#undef CQX_AV_RESOLVE_UTIL
#undef CQX_AV_RESOLVE_CODEC
#undef CQX_AV_RESOLVE
    if (!ok) {
        ::dlclose(codec);
        ::dlclose(util);
        return false;
    }
    // The loader's table is replaced only by a complete set.
    l.av = av;
    return true;
}

// The loaded functions, or null (said once on standard error).
const Av* Functions() {
    Loader& l = TheLoader();
    std::lock_guard<std::mutex> guard(l.lock);
    // tried limits loading to one attempt per configuration, so the message is printed once. The
    // lock lets only one of several concurrent first starts make that attempt.
    if (!l.tried) {
        l.tried = true;
        l.loaded = LoadLibraries(l);
        if (!l.loaded)
            std::fprintf(stderr, "cqx: movies play without pictures: %s\n", l.error.c_str());
    }
    return l.loaded ? &l.av : nullptr;
}

}  // namespace

bool Vp3CodecAvailable() { return Functions() != nullptr; }

void Vp3UseLibraries(const char* avcodec, const char* avutil) {
    Loader& l = TheLoader();
    std::lock_guard<std::mutex> guard(l.lock);
    // The next start tries these; decoders already started keep the
    // functions they have (a loaded library is never closed).
    l.tried = false;
    l.loaded = false;
    // Null restores the default name for that library.
    l.avcodec = avcodec != nullptr ? avcodec : kAvcodecName;
    l.avutil = avutil != nullptr ? avutil : kAvutilName;
}

// Always returns the default name, even after Vp3UseLibraries.
const char* Vp3CodecLibrary() { return kAvcodecName; }

struct ssVp3Instance {
    const Av* av = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;  // being received
    AVFrame* last = nullptr;   // the last decoded frame
    bool haveLast = false;
};

void Vp3StopDecoder(ssVp3Instance* instance) {
    if (instance == nullptr)
        return;
    const Av& av = *instance->av;
    // The free functions accept null members and set them to null, so a partly built instance from
    // Vp3StartDecoder can be stopped here.
    av.av_frame_free(&instance->frame);
    av.av_frame_free(&instance->last);
    av.av_packet_free(&instance->packet);
    av.avcodec_free_context(&instance->context);
    delete instance;
}

bool Vp3StartDecoder(ssVp3Instance** instance, int width, int height) {
    if (instance == nullptr)
        return false;
    *instance = nullptr;
    // Sizes outside 1 to 4096 are refused before the library is loaded.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    const Av* fn = Functions();
    if (fn == nullptr)
        return false;
    const Av& av = *fn;
    // Silences the library's logging for the whole process.
    av.av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = av.avcodec_find_decoder(AV_CODEC_ID_VP3);
    if (codec == nullptr)
        return false;
    auto* d = new ssVp3Instance;
    d->av = fn;
    d->context = av.avcodec_alloc_context3(codec);
    d->packet = av.av_packet_alloc();
    d->frame = av.av_frame_alloc();
    d->last = av.av_frame_alloc();
    if (d->context == nullptr || d->packet == nullptr || d->frame == nullptr || d->last == nullptr) {
        Vp3StopDecoder(d);
        return false;
    }
    // Both the display size and the coded size are set to the requested size.
    d->context->width = d->context->coded_width = width;
    d->context->height = d->context->coded_height = height;
    // VP3.1 frame headers; one thread, so a frame comes out as it goes in.
    d->context->codec_tag = MKTAG('V', 'P', '3', '1');
    d->context->thread_count = 1;
    if (av.avcodec_open2(d->context, codec, nullptr) < 0) {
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
    const Av& av = *d->av;
    // Releases the previous frame's packet buffer before a new one is allocated.
    av.av_packet_unref(d->packet);
    // The packet keeps the zeroed padding the decoder reads past the data.
    if (av.av_new_packet(d->packet, static_cast<int>(size)) < 0)
        return false;
    std::copy(data, data + size, d->packet->data);
    if (av.avcodec_send_packet(d->context, d->packet) < 0)
        return false;
    bool got = false;
    // Drains every frame the packet yields. Any negative result, including a request for more
    // input, ends the loop.
    for (;;) {
        const int r = av.avcodec_receive_frame(d->context, d->frame);
        if (r < 0)
            break;
        // Only non-empty planar 4:2:0 frames replace the last frame, so a rejected frame leaves
        // the previous picture in place.
        if (d->frame->format == AV_PIX_FMT_YUV420P && d->frame->width > 0 && d->frame->height > 0) {
            av.av_frame_unref(d->last);
            // Moves the references over and leaves frame empty for the next receive.
            av.av_frame_move_ref(d->last, d->frame);
            d->haveLast = true;
            got = true;
        } else {
            av.av_frame_unref(d->frame);
        }
    }
    return got;
}

bool Vp3GetPlanes(ssVp3Instance* d, YuvPlanes* planes) {
    if (d == nullptr || planes == nullptr || !d->haveLast)
        return false;
    const AVFrame* f = d->last;
    // Chroma rows round up, so a height of 241 gives 121.
    const int h = f->height, ch = (h + 1) / 2;
    // The frame comes top-down; it is described bottom-up.
    planes->width = static_cast<uint32_t>(f->width);
    planes->height = static_cast<uint32_t>(h);
    planes->yStride = -f->linesize[0];
    planes->uvStride = -f->linesize[1];
    // Each plane pointer starts on its last row, and the negative stride steps upward.
    planes->y = f->data[0] + static_cast<intptr_t>(h - 1) * f->linesize[0];
    planes->cb = f->data[1] + static_cast<intptr_t>(ch - 1) * f->linesize[1];
    planes->cr = f->data[2] + static_cast<intptr_t>(ch - 1) * f->linesize[2];
    // YuvPlanes has a single chroma stride, so frames whose Cb and Cr strides differ report false.
    return f->linesize[1] == f->linesize[2];
}
