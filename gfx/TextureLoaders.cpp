// The image loaders of ssTexture: the whole stream is read into memory and
// recognised by its content, in this order: TGA (raw or run-length, 24 or
// 32 bits), the palettised image, the stored-pixel images, and JPEG for
// anything else. Every loader checks its sizes against the data and fails
// with ssImageBadData instead of reading past the end.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

extern "C" {
#include <jpeglib.h>
}

#include "base/Trace.h"
#include "base/ssStream.h"
#include "base/ssString.h"
#include "gfx/ImageFormats.h"
#include "gfx/ssGfxTypes.h"
#include "gfx/ssTexture.h"

using namespace ssImageFile;

namespace {

// Files larger than this are not images of ours.
constexpr uint32_t kMaxFileBytes = 64u << 20;

bool SizeAcceptable(uint32_t width, uint32_t height)
{
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * height <= kMaxImagePixels;
}

// The largest JPEG side decoded. The game's pictures are screens (at most
// 640 pixels on a side) and power-of-two textures; 1024 holds either. A
// JPEG's size is only a header field: a few hundred damaged bytes can
// declare 4096 x 4096 and cost a 64 MB decode, which this refuses.
constexpr uint32_t kMaxJpegSide = 1024;

bool JpegSizeAcceptable(uint32_t width, uint32_t height)
{
    return SizeAcceptable(width, height) && width <= kMaxJpegSide && height <= kMaxJpegSide;
}

}  // namespace

// ---- Stream and dispatch ----------------------------------------------------------

uint32_t ssTexture::LoadFromStream(ssStream* stream, int /*reserved*/, int format)
{
    const uint32_t size = stream ? stream->GetSize() : 0;
    if (!stream || size > kMaxFileBytes) {
        m_LastResult = static_cast<int32_t>(ssImageNoFileMemory);
        return ssImageNoFileMemory;
    }
    uint8_t* data = new (std::nothrow) uint8_t[size ? size : 1];
    if (!data) {
        m_LastResult = static_cast<int32_t>(ssImageNoFileMemory);
        return ssImageNoFileMemory;
    }
    // A stream that delivers less than it claims is taken as truncated.
    const uint32_t got = size ? stream->Read(data, size) : 0;
    const uint32_t result = LoadFromMemory(data, got, format);
    delete[] data;
    return result;
}

uint32_t ssTexture::LoadFromMemory(const uint8_t* data, size_t size, int format)
{
    uint32_t result;
    if (data == nullptr)
        result = ssImageBadData;
    else if (IsTga(data, size))
        result = LoadTga(data, size, format);
    else if (size >= 4 && GetU32(data) == kPalMagic)
        result = LoadPalettised(data, size);
    else if (size >= 4 && IsStoredMagic(GetU32(data)))
        result = LoadStored(data, size, format);
    else
        result = LoadJpegData(data, size, format);
    m_LastResult = static_cast<int32_t>(result);
    return result;
}

// ---- TGA ------------------------------------------------------------------------------

uint32_t ssTexture::LoadTga(const uint8_t* data, size_t size, int format)
{
    if (size < kTgaHeaderBytes)
        return ssImageBadData;
    const TgaHeader h = ReadTgaHeader(data);
    if ((h.bitsPerPixel != 24 && h.bitsPerPixel != 32) || !SizeAcceptable(h.width, h.height))
        return ssImageBadData;
    const size_t bpp = h.bitsPerPixel / 8u;
    const size_t count = static_cast<size_t>(h.width) * h.height;
    const uint8_t* src = data + kTgaHeaderBytes;
    const size_t avail = size - kTgaHeaderBytes;
    if (h.imageType == kTgaRaw) {
        if (avail / bpp < count)
            return ssImageBadData;
    } else {
        // A packet of 1 + bpp bytes yields at most 128 pixels: refuse sizes
        // the data could never fill before allocating for them.
        if ((avail / (1 + bpp) + 1) * 128 < count)
            return ssImageBadData;
    }

    // Decoded pixels: bytes B, G, R for 24 bits, words 0xAARRGGBB for 32.
    const size_t outBytes = h.bitsPerPixel == 24 ? 3 : 4;
    uint8_t* pixels = new (std::nothrow) uint8_t[count * outBytes];
    if (!pixels)
        return ssImageNoPixelMemory;
    const size_t W = h.width, H = h.height;
    // Pixel i of the file (rows bottom-up) goes to row H - 1 - i / W.
    auto put = [&](size_t i, const uint8_t* p) {
        uint8_t* d = pixels + ((H - 1 - i / W) * W + i % W) * outBytes;
        if (outBytes == 3) {
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        } else {
            const uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                               (static_cast<uint32_t>(p[2]) << 16) |
                               (static_cast<uint32_t>(p[3]) << 24);
            std::memcpy(d, &v, 4);
        }
    };

    if (h.imageType == kTgaRaw) {
        for (size_t i = 0; i < count; ++i)
            put(i, src + i * bpp);
    } else {
        size_t pos = 0, i = 0;
        while (i < count) {
            if (pos >= avail) {
                delete[] pixels;
                return ssImageBadData;      // the packets stop short of the image
            }
            const uint8_t head = src[pos++];
            const size_t n = (head & 127u) + 1;
            if (n > count - i) {
                delete[] pixels;
                return ssImageBadData;      // a packet runs past the image
            }
            if (head & 128u) {
                if (avail - pos < bpp) {
                    delete[] pixels;
                    return ssImageBadData;
                }
                for (size_t k = 0; k < n; ++k)
                    put(i++, src + pos);
                pos += bpp;
            } else {
                if ((avail - pos) / bpp < n) {
                    delete[] pixels;
                    return ssImageBadData;
                }
                for (size_t k = 0; k < n; ++k, pos += bpp)
                    put(i++, src + pos);
            }
        }
    }
    const uint32_t result =
        CreateFromPixels(outBytes == 3 ? ssSourceBgr24 : ssSourceArgb32, format, pixels, nullptr,
                         h.width, h.height, static_cast<int>(W * outBytes));
    delete[] pixels;
    return result;
}

// ---- Palettised image --------------------------------------------------------------------

uint32_t ssTexture::LoadPalettised(const uint8_t* data, size_t size)
{
    if (size < kPalOffPixels)
        return ssImageBadData;
    const uint32_t W = GetU16(data + kPalOffWidth), H = GetU16(data + kPalOffHeight);
    if (!SizeAcceptable(W, H))
        return ssImageBadData;
    const size_t count = static_cast<size_t>(W) * H;
    if (size - kPalOffPixels < count)
        return ssImageBadData;
    FreePixels();
    m_Pixels = new (std::nothrow) uint8_t[count];
    m_Palette = new (std::nothrow) uint32_t[256];
    if (!m_Pixels || !m_Palette) {
        FreePixels();
        return ssImageNoPixelMemory;
    }
    // Entries 8-15 and 16-23 of every block of 32 are stored exchanged.
    for (int i = 0; i < 256; ++i)
        m_Palette[i] = GetU32(data + kPalOffPalette + 4 * PalFileEntry(i));
    std::memcpy(m_Pixels, data + kPalOffPixels, count);
    m_Format = ssTexFmtPal8;
    m_HasAlpha = 0;
    SetSize(static_cast<int>(W), static_cast<int>(H));
    return ssImageStored;
}

// ---- Stored-pixel images ------------------------------------------------------------------

uint32_t ssTexture::LoadStored(const uint8_t* data, size_t size, int format)
{
    if (size < kStoredHeaderBytes)
        return ssImageBadData;
    const StoredHeader h = ReadStoredHeader(data);
    const bool alpha = h.alpha == kStoredAlphaFlag;
    if (h.magic == kStoredJpeg) {
        const uint32_t result =
            LoadJpegData(data + kStoredHeaderBytes, size - kStoredHeaderBytes, format);
        if (alpha && !(result & 0x80000000u)) {
            m_HasAlpha = 1;
            if (format == ssTexFmtArgb32)
                m_TargetBpp = 32;
        }
        return result;
    }
    if (!SizeAcceptable(h.width, h.height))
        return ssImageBadData;
    int fmt;
    if (h.magic == kStored32)
        fmt = alpha ? ssTexFmtStoredAlpha : ssTexFmtStoredOpaque;
    else if (h.magic == kStored16)
        fmt = alpha ? ssTexFmtArgb4444 : ssTexFmtSurface;
    else
        fmt = ssTexFmtStored;
    const size_t bytes = static_cast<size_t>(h.width) * h.height * ssTexFormatBytes(fmt);
    if (size - kStoredHeaderBytes < bytes)
        return ssImageBadData;
    FreePixels();
    m_Pixels = new (std::nothrow) uint8_t[bytes];
    if (!m_Pixels)
        return ssImageNoPixelMemory;
    // The pixels are taken exactly as stored; the requested format does not
    // apply.
    std::memcpy(m_Pixels, data + kStoredHeaderBytes, bytes);
    m_Format = static_cast<uint16_t>(fmt);
    m_HasAlpha = alpha ? 1 : 0;
    SetSize(h.width, h.height);
    return ssImageStored;
}

// ---- JPEG -----------------------------------------------------------------------------------

uint32_t ssTexture::LoadJpegData(const uint8_t* data, size_t size, int format)
{
    int width = 0, height = 0, pitch = 0;
    uint8_t* pixels = LoadJpeg(data, size, &width, &height, &pitch, format);
    if (!pixels) {
        FreePixels();
        return ssImageBadData;
    }
    const uint32_t result = CreateFromPixels(pitch / width == 2 ? ssSourceRgb565 : ssSourceArgb32,
                                             format, pixels, nullptr, width, height, pitch);
    delete[] pixels;
    return result;
}

namespace {

struct JpegErrorManager {
    jpeg_error_mgr mgr;     // first, so the library's pointer is ours
    jmp_buf jump;
};

// Messages of the library (warnings about damaged data and the error that
// ends a decode) go to the trace log.
void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    const std::u16string wide = Widen(text);
    TracePrintf(2, u"JPEG: %s", wide.c_str());
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void JpegMemInitSource(j_decompress_ptr) {}
void JpegMemTermSource(j_decompress_ptr) {}

// Called only when the data is used up: an end-of-image marker lets the
// library finish the picture with what it has.
boolean JpegMemFillInputBuffer(j_decompress_ptr cinfo)
{
    cinfo->src->next_input_byte = kFakeEoi;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void JpegMemSkipInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    const size_t skip = static_cast<size_t>(n) < src->bytes_in_buffer ? static_cast<size_t>(n)
                                                                      : src->bytes_in_buffer;
    src->next_input_byte += skip;
    src->bytes_in_buffer -= skip;
}

void SetJpegMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size)
{
    if (cinfo->src == nullptr)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
    jpeg_source_mgr* src = cinfo->src;
    src->init_source = JpegMemInitSource;
    src->fill_input_buffer = JpegMemFillInputBuffer;
    src->skip_input_data = JpegMemSkipInputData;
    src->resync_to_restart = jpeg_resync_to_restart;
    src->term_source = JpegMemTermSource;
    src->next_input_byte = data;
    src->bytes_in_buffer = size;
}

// Bytes a pixel of the decoded picture by requested format; 0: no output.
int JpegOutputBytes(int format)
{
    switch (format) {
    case ssTexFmtRgb565:
    case ssTexFmtSurface: return 2;
    case ssTexFmtArgb32:
    case ssTexFmtAlpha8:
    case ssTexFmtShade8:
    case ssTexFmtArgb4444: return 4;
    default: return 0;
    }
}

uint16_t Rgb565OrOne(uint32_t r, uint32_t g, uint32_t b)
{
    const uint32_t p = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    return static_cast<uint16_t>(p ? p : 1);
}

}  // namespace

namespace {

// Everything one decode owns, on the heap so that nothing the error exit
// needs lives in a register when the library jumps back.
struct JpegJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    uint8_t* out;
    uint8_t* row;
    uint32_t width;
    uint32_t height;
    int bytes;  // per output pixel
};

// The decode proper; errors leave it by a longjmp to LoadJpeg.
bool DecodeJpeg(JpegJob& job, const uint8_t* data, size_t size, int bytes)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    jpeg_create_decompress(&cinfo);
    SetJpegMemorySource(&cinfo, data, size);
    jpeg_read_header(&cinfo, TRUE);
    if (!JpegSizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        TracePrintf(2, u"JPEG: %d x %d is too large", static_cast<int>(cinfo.image_width),
                    static_cast<int>(cinfo.image_height));
        return false;
    }
    // A grey picture is delivered as RGB like any other.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    const uint32_t W = cinfo.output_width, H = cinfo.output_height;
    if ((comps != 3 && comps != 4) || !JpegSizeAcceptable(W, H))
        return false;
    job.out = new (std::nothrow) uint8_t[static_cast<size_t>(W) * H * bytes]();
    job.row = new (std::nothrow) uint8_t[static_cast<size_t>(W) * comps];
    if (!job.out || !job.row)
        return false;
    while (cinfo.output_scanline < H) {
        const uint32_t y = cinfo.output_scanline;
        JSAMPROW rows[1] = {job.row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        uint8_t* d = job.out + static_cast<size_t>(y) * W * bytes;
        const uint8_t* s = job.row;
        for (uint32_t x = 0; x < W; ++x, s += comps) {
            if (bytes == 2) {
                uint16_t p;
                if (comps == 4 && s[3] < 33)
                    p = 0;      // transparent
                else
                    p = Rgb565OrOne(s[0], s[1], s[2]);
                std::memcpy(d + 2 * x, &p, 2);
            } else {
                const uint32_t a = comps == 4 ? s[3] : 0xFFu;
                const uint32_t v = (a << 24) | (static_cast<uint32_t>(s[0]) << 16) |
                                   (static_cast<uint32_t>(s[1]) << 8) | s[2];
                std::memcpy(d + 4 * x, &v, 4);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    job.width = W;
    job.height = H;
    return true;
}

}  // namespace

// The error exit jumps back here; no C++ object with a destructor lives in
// this frame across the library calls, and every buffer, and the pixel size
// used after the jump point, is reached through the job (nothing kept in a
// register can be lost to the jump); the buffers are freed on the way out.
uint8_t* LoadJpeg(const uint8_t* data, size_t size, int* width, int* height, int* pitch,
                  int format)
{
    const int bytes = JpegOutputBytes(format);
    if (bytes == 0 || data == nullptr || size == 0)
        return nullptr;
    JpegJob* const job = new (std::nothrow) JpegJob;
    if (!job)
        return nullptr;
    std::memset(job, 0, sizeof *job);
    job->bytes = bytes;
    job->cinfo.err = jpeg_std_error(&job->err.mgr);
    job->err.mgr.error_exit = JpegErrorExit;
    job->err.mgr.output_message = JpegOutputMessage;
    uint8_t* result = nullptr;
    if (setjmp(job->err.jump) == 0 && DecodeJpeg(*job, data, size, job->bytes)) {
        result = job->out;
        job->out = nullptr;
        *width = static_cast<int>(job->width);
        *height = static_cast<int>(job->height);
        *pitch = static_cast<int>(job->width) * job->bytes;
    }
    delete[] job->out;
    delete[] job->row;
    jpeg_destroy(reinterpret_cast<j_common_ptr>(&job->cinfo));
    delete job;
    return result;
}
