// Sound streams: sources of interleaved 16-bit stereo samples that the audio
// device reads block by block into its ring. ssSoundStream produces silence;
// ssOggStream decodes an Ogg Vorbis member of a resource archive with the
// integer decoder.
#pragma once

#include <cstdint>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "platform/Platform.h"

class ssAudio;
class ssArchive;
class ssFileStream;
class ssStream;

class ssSoundStream {
public:
    ssSoundStream();
    virtual ~ssSoundStream();
    ssSoundStream(const ssSoundStream&) = delete;
    ssSoundStream& operator=(const ssSoundStream&) = delete;

    // The handle, format values the device does not use, and two format
    // flags.
    virtual int Init(plat::WaveOutDevice* handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                     uint32_t e, uint32_t f, uint8_t flag1, uint8_t flag2);
    virtual int Spare();
    virtual int Open(const char16_t* name, const char16_t* folder, const char16_t* archive);
    virtual int OpenStream(ssFileStream* stream, uint32_t value);
    virtual int Close();
    virtual void SetVolume(uint32_t level);
    virtual uint32_t GetVolume();
    // Fills `bytes` bytes of 16-bit stereo at `buffer`; 0, or an error that
    // stops the fill.
    virtual int Read(uint8_t* buffer, uint32_t bytes, uint32_t deviceRate, uint32_t deviceBits);
    virtual void Rewind();

    plat::WaveOutDevice* m_Device = nullptr;
    ssArchive* m_Archive = nullptr;
    uint8_t m_Primary = 0;
    uint8_t m_Streaming = 1;
    uint8_t m_Playing = 0;
    uint16_t m_Channels = 2;
    uint16_t m_Bits = 16;
    uint32_t m_Rate = 8000;
    uint32_t m_Volume = 7;
    uint32_t m_BlockSize = 1024;
    uint8_t m_Loop = 0;
    uint8_t m_Flag1 = 0;
    uint8_t m_Flag2 = 0;
    ssAudio* m_Owner = nullptr;
};

class ssOggStream : public ssSoundStream {
public:
    ssOggStream();
    ~ssOggStream() override;

    int Init(plat::WaveOutDevice* handle, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
             uint32_t e, uint32_t f, uint8_t flag1, uint8_t flag2) override;
    int Spare() override;
    // 0 when the member opened as Ogg Vorbis (or no archive was given), -1
    // when it is missing or not an Ogg Vorbis stream of one or two channels.
    int Open(const char16_t* name, const char16_t* folder, const char16_t* archive) override;
    int OpenStream(ssFileStream* stream, uint32_t value) override;
    int Close() override;
    int Read(uint8_t* buffer, uint32_t bytes, uint32_t deviceRate, uint32_t deviceBits) override;
    void Rewind() override;

    bool IsOpen() const { return m_File != nullptr; }

    ssFileStream* m_File = nullptr;
    uint8_t m_EndOfData = 0;
    bool m_DecoderOpen = false;
    OggVorbis_File m_Vorbis{};
    std::vector<uint8_t> m_Temp;

private:
    // Decodes `bytes` bytes of the file's own format at `out`, from the
    // start again at the end when looping; silence for what cannot be had.
    void Decode(uint8_t* out, uint32_t bytes);
};

// The decoder's data-source callbacks over a member stream.
size_t OggReadCallback(void* ptr, size_t size, size_t count, void* source);
int OggSeekCallback(void* source, ogg_int64_t offset, int origin);
int OggCloseCallback(void* source);
long OggTellCallback(void* source);
int OpenOggCallbacks(ssStream* stream, OggVorbis_File* vf);
// True when the stream is one logical Ogg stream of whole, checksummed pages
// in order; leaves the stream at its start.
bool OggPagesWhole(ssStream* stream);
