/*
 * Turns interleaved float samples into one complete Ogg Vorbis file in memory with libvorbisenc
 * and libogg. EncodeVorbis sets up VBR encoding, puts the three header packets into the stream and
 * flushes them, then feeds the samples in chunks of 1024 frames. After each chunk it drains
 * analysis blocks into packets and packets into pages, and Append copies each finished page's
 * header and body onto the output.
 */
#include "tools/cqx-assets/VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                                  int serial, const std::string& title) {
    std::vector<uint8_t> out;
    // The samples must split evenly into frames; a channel count below 1 or a leftover sample
    // gives an empty result, as does a failed VBR setup below.
    if (channels < 1 || samples.size() % static_cast<size_t>(channels) != 0)
        return out;
    const size_t width = static_cast<size_t>(channels);
    const size_t frames = samples.size() / width;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing right after the headers makes the first audio packet start on a page of its own,
    // which the Ogg Vorbis layout requires.
    while (ogg_stream_flush(&os, &page) != 0)
        Append(out, page);

    const size_t chunk = 1024;
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // Once every frame has been handed over, n is 0, and writing 0 frames marks the end of
        // input so the last blocks and the end-of-stream page come out. Example: 2500 frames go in
        // as 1024, 1024 and 452, then 0.
        const size_t n = std::min(chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // libvorbis takes one buffer per channel, so the interleaved input is split: channel c
            // of frame at+i sits at (at+i)*width+c.
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < width; ++c)
                    buffer[c][i] = samples[(at + i) * width + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    Append(out, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        // If no end-of-stream page has come out after the last packets, a flush pushes out
        // whatever the stream still holds; the loop then ends either way.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) {
                Append(out, page);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
