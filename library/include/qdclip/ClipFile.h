// The object behind one compressed audio file (or one header built in memory).
#pragma once

#include <cstdint>
#include <memory>

#include "qdclip/ByteStream.h"
#include "qdclip/ClipError.h"

class CInterleaver;

// The magic at offset 0 and the tags of the version-4 chunks.
inline constexpr std::uint32_t kClipMagic = 0x2E7164FD;
inline constexpr std::uint32_t kChunkTagQd4 = 0x2E716434;   // ".qd4"
inline constexpr std::uint32_t kChunkTagTable = 0x51645443; // "QdTC"

// A counted string holds at most this many bytes; longer texts are cut when written.
inline constexpr std::size_t kMaxCountedString = 255;

class CClipFile {
public:
    CClipFile();
    CClipFile(const CClipFile&) = delete;
    CClipFile& operator=(const CClipFile&) = delete;
    virtual ~CClipFile();

    virtual ClipError WriteFileStart() = 0;
    virtual ClipError ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile);
    virtual ClipError ReadFrameTimed(std::uint8_t* buffer, std::uint32_t& count, std::uint32_t& tenths);
    virtual ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) = 0;
    virtual std::uint32_t BytesToTime(std::uint32_t bytes, std::uint32_t bytesPerMinute);
    virtual std::uint32_t TimeToSamples(std::uint32_t tenths);
    virtual ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) = 0;
    // A new block (delete[] by the caller) or null.
    virtual std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) = 0;
    virtual std::uint8_t* GetFileStartBlock(std::uint16_t& length, std::uint16_t native);
    virtual std::uint8_t* BuildPreamble(std::uint32_t& size) = 0;
    virtual ClipError ReadHeader() = 0;
    virtual ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) = 0;
    virtual ClipError WriteHeader() = 0;
    virtual ClipError FindChunk(std::uint32_t tag, std::uint32_t& offset);

    virtual ClipError SetTitle(const char* text);
    virtual ClipError SetAuthor(const char* text);
    virtual ClipError SetCopyright(const char* text);
    virtual ClipError SetStreamTag(const char* text);
    virtual void SetFlags(std::uint8_t flags) { m_flags = flags; }
    virtual void SetRateFixed(std::uint32_t rate) { m_rateFixed = rate; }
    virtual void SetBytesPerMinute(std::uint32_t value) { m_bytesPerMinute = value; }
    virtual void SetBytesPerMinute2(std::uint32_t value) { m_bytesPerMinute2 = value; }
    virtual void SetGranularity(std::uint32_t value) { m_granularity = value; }
    virtual void SetBits(std::uint16_t value) { m_bits = value; }
    virtual void SetChannels(std::uint16_t value) { m_channels = value; }
    virtual void SetReservedWord(std::uint32_t value) { m_reserved = value; }
    virtual void SetStreamType(std::uint8_t value) { m_streamType = value; }
    virtual void SetDataLength(std::uint32_t value) { m_dataLength = value; }
    virtual ClipError SetInterleaver(const char* id);
    virtual void SetInterleaveParams(std::uint16_t units, std::uint16_t unitBytes, std::uint8_t interleaved);
    virtual void SetInterleaved(std::uint8_t value) { m_interleaved = value; }
    virtual void SetCodec(std::uint16_t flavor, const char* id);
    virtual ClipError SetFileName(const char* text);

    virtual std::uint16_t GetVersion() { return m_version; }
    virtual std::uint16_t GetRevision() { return m_revision; }
    virtual void GetTitle(char* buffer, std::uint16_t size);
    virtual void GetAuthor(char* buffer, std::uint16_t size);
    virtual void GetCopyright(char* buffer, std::uint16_t size);
    virtual void GetStreamTag(char* buffer, std::uint16_t size);
    virtual std::uint32_t GetDuration() { return m_duration; }
    virtual std::uint16_t GetUnitBytes() { return m_unitBytes; }
    virtual std::uint32_t GetBytesPerMinute() { return m_bytesPerMinute; }
    virtual std::uint32_t GetDataLength() { return m_dataLength; }
    virtual std::uint32_t GetGranularity() { return m_granularity; }
    virtual std::uint8_t GetStreamType() { return m_streamType; }
    virtual std::uint16_t GetHeaderLength() { return m_headerLength; }
    virtual std::uint16_t GetCodecFlavor() { return m_codecFlavor; }
    virtual std::uint32_t GetSeekUnit() { return m_seekUnit; }
    virtual std::uint32_t GetBlockBytes() { return m_blockBytes; }
    virtual std::uint8_t GetFlags() { return m_flags; }
    virtual std::uint32_t GetRateFixed() { return m_rateFixed; }
    virtual float GetRateFloat() { return m_rateFloat; }
    virtual std::uint16_t GetBits() { return m_bits; }
    virtual std::uint16_t GetChannels() { return m_channels; }
    virtual void GetInterleaveParams(std::uint16_t& units, std::uint16_t& unitBytes, std::uint8_t& interleaved);
    // id receives at least 5 bytes.
    virtual void GetCodec(std::uint16_t& flavor, char* id);
    virtual std::uint16_t GetStreamHandle() = 0;
    virtual void GetFileName(char* buffer, std::uint16_t size);
    virtual ClipError ExpectU32(std::uint32_t value);
    virtual ClipError ReadU16(std::uint16_t& out);
    virtual ClipError ReadHeaderLength(std::uint16_t& out);
    virtual ClipError InterleaveBlock(const std::uint8_t* source, std::uint8_t* destination);
    virtual int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                     const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                     const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                                     std::uint16_t ringRows, std::uint16_t rowBytes);
    virtual std::uint16_t HeaderSize() = 0;
    virtual ClipError ReadNextBlock(std::uint32_t startOffset) = 0;
    virtual std::uint32_t ComputeDuration();

    // Writing, finishing, reading and time.
    // A write that the file's counts could not hold (see GetDataRoom) is refused whole: -1.
    std::int32_t WriteData(const void* data, std::uint32_t count);
    // Puts the data written so far in the file (the stream may gather writes): 0, or 11 when some of it could
    // not be written; that part then no longer counts as written.
    ClipError SettleData();
    // Data bytes that may still be written: what the 32-bit data length can count on top of the
    // bytes written, and in version 4 what keeps the padded chunk's end, where the chunk table
    // goes, within a 32-bit offset.
    std::uint32_t GetDataRoom();
    ClipError SeekToDataStart();
    ClipError BeginChunk(std::uint32_t tag);
    ClipError EndChunk();
    ClipError PatchDataLength();
    ClipError WriteChunkTable();
    // Finishes a written clip of either version: closes the data chunk (version 4), patches the data
    // length, writes the chunk table (version 4) and writes the header again at its start with the
    // fields as they are now, so the final ones are set first. The data length is patched even when
    // the chunk could not be closed, so the data written stays counted; each other step runs only when
    // every step before it succeeded. The first failure, or 0.
    ClipError FinishWriting();
    std::uint32_t TimeToOffset(std::uint32_t bytesPerMinute, std::uint32_t tenths, std::uint32_t& actualTenths);
    std::uint32_t GetBytesWritten();
    ClipError SeekToHeaderStart();
    std::int32_t ReadRawData(void* buffer, std::uint32_t count);

    // What the file's layout says about its data.
    // Whether the data is stored in interleaved blocks: only version 4 does, and only with its
    // interleaved flag set.
    bool IsInterleaved();
    // Whether other stores data as this clip does, so that this clip's stored data bytes, copied as they
    // stand, play in other as they play here: both plain (playing order), or both interleaved by the same
    // interleaver in blocks of one geometry, each block storing as many bytes as it plays (a stored
    // offset is then a playing offset too).
    bool StoresLike(CClipFile& other);
    // The tag and stated size of the chunk that holds the header and the data (version 4; the size
    // is 0 while the chunk is open). The stream is left where it was. Version 3 has no chunks: 9.
    ClipError ReadDataChunk(std::uint32_t& tag, std::uint32_t& size);
    // The data length of a file whose header gives none: the bytes from the data start to the end of
    // the file, or, when the data chunk was closed, to the chunk's end less the padding after the
    // data. 11 when it cannot be measured or is more than a clip holds. Leaves the stream at the data
    // start.
    ClipError MeasureDataLength(std::uint32_t& length);
    // The descriptor of the file under the stream, -1 when there is none.
    int GetStreamDescriptor() { return m_stream ? m_stream->GetDescriptor() : -1; }

    // The stream the object reads and writes; the object owns it.
    void AttachStream(CByteStream* stream);
    CByteStream* DetachStream();
    CByteStream* Stream() { return m_stream; }

protected:
    // A text owned by the object; unset until assigned.
    class Text {
    public:
        bool IsSet() const { return m_text != nullptr; }
        const char* Get() const { return m_text.get(); }
        std::size_t Length() const;
        // Length as a counted string stores it.
        std::uint8_t CountedLength() const;
        ClipError Assign(const char* text);
        ClipError AssignCounted(const std::uint8_t* bytes, std::uint8_t n);
        void Reset() { m_text.reset(); }

    private:
        std::unique_ptr<char[]> m_text;
    };

    ClipError MakeInterleaver();
    ClipError WriteU32(std::uint32_t value);
    ClipError WriteChunkHeader(std::uint32_t tag, std::uint32_t size);
    ClipError WriteU32Ordered(std::uint32_t value, std::uint16_t native);
    ClipError ReadU16Ordered(std::uint16_t& out, std::uint16_t fromBigEndian);
    ClipError PadToMultiple(std::uint32_t multiple, std::uint32_t& pad);
    ClipError WriteChunkEntries(std::uint32_t& tableBytes);
    // The chunk search from offset: steps over chunks by their sizes until one has the tag.
    ClipError WalkChunks(std::uint32_t tag, std::uint32_t& offset);
    std::uint32_t RoundToSeekUnit(std::uint32_t offset);
    // Hands out the next piece of the block buffer: at most one unit, at most cap (0: no cap).
    std::uint32_t TakeFromBlock(std::uint8_t* buffer, std::uint32_t cap);
    // Capacity of the block buffers; (re)allocates both to hold bytes. False without memory.
    bool EnsureBlockBuffers(std::uint32_t bytes);
    void FreeBlockBuffers();
    void SetDataEnd();
    // 8000 Hz, 16 bits, 1 channel: what every file holds unless its header says otherwise.
    void ResetSampleFormat();
    // A seek at or beyond the end: nothing is left to read, and the time is the duration.
    ClipError SeekPastEnd(std::uint32_t& actualTenths);
    // Positions the reader at an offset into the data and fills the block buffer there.
    ClipError SeekToDataOffset(std::uint32_t offset);
    // Data bytes from offset (into the data) to the data end.
    std::uint32_t DataAfter(std::uint32_t offset) const;
    // After a failed seek to the data: nothing is left to read until the next seek succeeds.
    ClipError LoseDataPosition(ClipError error);
    // Data the stream took but lost since (it gathers writes) no longer counts as written.
    void ForgetLostData();

    CByteStream* m_stream = nullptr;
    std::uint32_t m_granularity = 0;
    std::uint32_t m_bytesPerMinute = 0;
    std::uint32_t m_dataLength = 0;
    std::uint32_t m_headerStart = 0;
    std::uint32_t m_dataStart = 0;
    std::uint32_t m_duration = 0;
    std::uint32_t m_rateFixed = 0;
    float m_rateFloat = 0.0f;
    std::uint16_t m_bits = 0;
    std::uint16_t m_channels = 0;
    std::uint16_t m_version = 0;
    std::uint16_t m_revision = 0;
    std::uint16_t m_headerLength = 0;
    std::uint16_t m_codecFlavor = 0;
    std::uint32_t m_bytesPerMinute2 = 0;
    char m_codecId[5] = {};
    char m_interleaverId[5] = {};
    std::uint16_t m_units = 0;
    std::uint16_t m_unitBytes = 0;
    std::uint32_t m_reserved = 0;
    std::uint8_t m_interleaved = 0;
    std::uint8_t m_streamType = 0;
    Text m_title;
    Text m_author;
    Text m_copyright;
    Text m_streamTag;
    std::uint8_t m_flags = 0;
    Text m_fileName;
    std::uint32_t m_bytesWritten = 0;
    std::uint32_t m_dataLengthField = 0;
    std::uint32_t m_chunkStart = 0;
    std::uint32_t m_chunkBytes = 0;
    std::uint32_t m_seekUnit = 0;
    std::uint32_t m_blockBytes = 0;
    std::uint32_t m_blockReadOffset = 0;
    std::uint32_t m_bytesLeftInBlock = 0;
    std::uint64_t m_dataEnd = 0; // file offset: data start and length may pass 32 bits together
    std::uint32_t m_dataRemaining = 0;
    std::uint32_t m_blockCounter = 0;
    CInterleaver* m_interleaver = nullptr;
    std::uint8_t* m_rawBlockBuffer = nullptr;
    std::uint8_t* m_blockBuffer = nullptr;
    std::uint32_t m_blockBufferBytes = 0;
    std::uint8_t m_chunkOpen = 0;
};

// Openers: a new object (the caller deletes it) or null; the code is left in g_clipLastError.
CClipFile* OpenFileForReading(const char* path);
CClipFile* OpenFileWithMode(const char* path, std::uint16_t openFlags, std::uint16_t version);
CClipFile* CreateFileForWriting(const char* path, std::uint16_t version);
// As OpenFileForReading, on a stream that is already open; the stream is owned from here on
// (deleted on failure).
CClipFile* OpenStreamForReading(CByteStream* stream, const char* name);
// As OpenFileForReading and CreateFileForWriting, on a file that is already open (a file checked when it
// was opened, a new file that has no name or must not be opened by its name again). The descriptor is
// owned from here on (closed on failure); name is only what the object calls its file.
CClipFile* OpenDescriptorForReading(int descriptor, const char* name);
CClipFile* CreateOnDescriptor(int descriptor, const char* name, std::uint16_t version);

// Time helpers shared by the version classes.
float RateFromFixed(std::uint32_t rate);
