// The AVI demuxer: parses the headers of the first video and the first audio
// stream of an AVI movie, builds a table of the video frames' chunks (from
// the file's "idx1" index or by scanning the "movi" list) and one of the
// audio chunks, and hands out the frames' compressed data one by one.
//
// Every size, offset and index entry read from the file is checked against
// the stream: positions are 64-bit, the scan always moves forward, and a
// chunk that does not lie inside the file is never read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

class ssStream;

class ssDemuxer {
public:
    virtual ~ssDemuxer();
};

struct ssAviFrameEntry {
    uint32_t offset = 0;  // of the chunk's data
    uint32_t size = 0;
    uint32_t flags = 0;
};

struct ssAviAudioEntry {
    uint32_t offset = 0;  // of the chunk's data
    uint32_t size = 0;
    uint32_t before = 0;  // audio bytes in the chunks before this one
};

struct ssAviIndexEntry {
    char id[4] = {};
    uint32_t flags = 0;
    uint32_t offset = 0;  // of the chunk header
    uint32_t size = 0;
};

class ssAviDemuxer : public ssDemuxer {
public:
    // Stream numbers of a movie without an audio stream.
    static constexpr uint32_t kNoAudio = 99;
    // Frames larger than this are not movie frames.
    static constexpr int32_t kMaxDimension = 4096;

    ssAviDemuxer();
    ~ssAviDemuxer() override;
    ssAviDemuxer(const ssAviDemuxer&) = delete;
    ssAviDemuxer& operator=(const ssAviDemuxer&) = delete;

    virtual int Spare1();                     // 1
    virtual const char* GetName();            // "AVI Demuxer"
    // 0, or -1 when the stream is not an AVI with a video stream. The
    // stream is borrowed; it must outlive the demuxer's reads.
    virtual int Open(ssStream* stream);
    virtual int Spare4();                     // 1
    // 1 when the movie has an audio stream, else 0.
    virtual int GetAudioStream();
    virtual int32_t GetWidth();
    virtual int32_t GetHeight();
    // rate / scale; a rate of 0 or exactly 23 is taken as 25.
    virtual double GetFrameRate();
    virtual const char* GetVideoCodec();
    virtual const char* GetAudioCodec();
    virtual const uint8_t* GetVideoFormat();  // 40 bytes
    virtual uint32_t GetCurrentFrame();
    virtual uint32_t GetFrameCount();
    // Frames x 1000 / rate in milliseconds; 0 when the rate is 0.
    virtual uint32_t GetDuration();
    virtual uint32_t GetAudioBits();
    virtual uint32_t GetAudioChannels();
    virtual uint32_t GetAudioRate();
    virtual const uint8_t* GetAudioFormat();  // 18 bytes
    // The size of the current frame's chunk; 0 without a frame table or
    // past the last frame.
    virtual uint32_t GetFrameSize();
    // Reads the current frame's chunk into *buffer (room for `capacity`
    // bytes) and moves on: 0 when the whole chunk was read, -1 past the
    // frames that may be read (the last listed frame never is), else the
    // chunk size. Without a table or buffer it only moves on.
    virtual int ReadFrame(uint8_t** buffer, uint32_t capacity);
    virtual int Spare21();                    // 0
    // Rebuilds the index and both tables by scanning the "movi" list.
    virtual int BuildIndex();
    virtual int SetAudioPosition(uint32_t bytes);  // no effect, 0
    virtual int SetFrame(int32_t frame);
    virtual int Spare25();                    // 0
    virtual int SeekPercent(uint32_t percent);
    virtual void Reset();
    virtual uint32_t NextKeyFrame();
    virtual uint32_t PrevKeyFrame();

    // What the parse found (tests and tools).
    const std::vector<ssAviFrameEntry>& Frames() const { return m_Frames; }
    const std::vector<ssAviAudioEntry>& AudioChunks() const { return m_Audio; }
    const std::vector<uint8_t>& AudioFormatData() const { return m_AudioFormatData; }
    uint32_t AudioLength() const { return m_AudioLength; }
    uint32_t VideoStream() const { return m_VideoStream; }
    uint32_t AudioStreamNumber() const { return m_AudioStream; }
    bool HasTable() const { return !m_Frames.empty(); }

private:
    void Clear();
    bool CheckFileHeader();
    bool ParseHeaders(bool withIndex);
    bool ParseHeaderList(const std::vector<uint8_t>& hdrl);
    // Reads n bytes at `at`; false when they are not all in the stream.
    bool ReadAt(uint64_t at, void* out, uint32_t n);
    bool ScanMovi();
    bool BuildTables(uint64_t base);
    bool IsKeyFrame(int64_t frame) const;
    uint32_t NextKeyFrameLocked();
    int SetFrameLocked(int32_t frame);

    ssStream* m_Stream = nullptr;
    uint64_t m_FileSize = 0;
    uint8_t m_VideoFormat[40] = {};
    uint8_t m_AudioFormatCopy[18] = {};
    std::vector<uint8_t> m_AudioFormatData;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    double m_FrameRate = 0.0;
    char m_VideoHandler[5] = {};
    char m_AudioHandler[5] = {};
    uint32_t m_VideoStream = 0;
    uint32_t m_FrameCount = 0;
    char m_VideoId[4] = {};
    uint32_t m_CurrentFrame = 0;
    uint16_t m_AudioTag = 0;
    uint16_t m_AudioChannels = 0;
    uint32_t m_AudioRate = 0;
    uint16_t m_AudioBits = 0;
    uint16_t m_AudioBlockAlign = 0;
    uint32_t m_AudioStream = kNoAudio;
    uint32_t m_AudioLength = 0;
    uint32_t m_AudioChunkCount = 0;
    char m_AudioId[4] = {};
    uint32_t m_AudioPosition = 0;
    std::vector<ssAviIndexEntry> m_Index;
    std::vector<ssAviFrameEntry> m_Frames;
    std::vector<ssAviAudioEntry> m_Audio;
    uint64_t m_MoviFirst = 0;  // the "movi" list's first chunk
    bool m_HaveIdx1 = false;
    plat::Mutex m_Mutex;
};
