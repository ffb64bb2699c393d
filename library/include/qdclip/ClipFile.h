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

// One clip: its header fields, the stream it is read from or written to (owned), and where reading
// stands in its data. CClipFile3 and CClipFile4 add each version's layout; the openers below make them.
// Times are in tenths of a second; a data offset counts bytes from the data start. Texts and ids are
// copied in and out. A call that fails says so by its code and leaves the stream open.
//
// Writing a clip: WriteFileStart, BeginChunk(kChunkTagQd4) (version 4), WriteHeader, SeekToDataStart,
// WriteData..., then FinishWriting with the final fields set.
//
// `native` (ParseHeader, SerializeHeader, GetFileStartBlock) is the byte order of a header block's
// integers: 0 big-endian, as a file stores them; any other value little-endian.
class CClipFile {
public:
    CClipFile();
    CClipFile(const CClipFile&) = delete;
    CClipFile& operator=(const CClipFile&) = delete;
    // Deletes the stream (which closes its file) and the interleaver.
    virtual ~CClipFile();

    // Writes what precedes the header at the file start (the magic; version 4 adds its version words)
    // and hands it to the file: 0, or CLIPERR_IO when there is no stream or the file does not take it.
    virtual ClipError WriteFileStart() = 0;
    // The next piece of data: what is left in the block buffer, at most one unit (fromFile 0); when it is
    // empty, up to one unit read from the stream as stored, not put in playing order (fromFile 1; count
    // 0 at the end of the data). count is only an output. After a version-4 SeekTime the next two blocks
    // come through the block buffer (count is untouched when such a block gives nothing). CLIPERR_IO
    // when there is no stream or the read fails (nothing is left to read then), or ReadNextBlock's code.
    virtual ClipError ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile);
    // The next piece of data in playing order, at most one unit: count is the most to give (0: no
    // limit) and then what was given; tenths the time where the piece ends. When nothing can be given:
    // count 0, tenths the duration, and CLIPERR_END at the end of the data or ReadNextBlock's failure.
    virtual ClipError ReadFrameTimed(std::uint8_t* buffer, std::uint32_t& count, std::uint32_t& tenths);
    // Makes the data at tenths the next to read: the offset is rounded down to the granularity (in
    // interleaved version-4 data to a whole block), actualTenths is its time, and the block there is
    // read. At or past the end: CLIPERR_END, actualTenths the duration and nothing left to read.
    // Otherwise 0, the seek's code (nothing left to read then) or ReadNextBlock's. Needs the data end
    // that SeekToDataStart sets (the openers for reading do it).
    virtual ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) = 0;
    // The time bytes of data take at bytesPerMinute, rounded down; 0 when bytesPerMinute is 0.
    virtual std::uint32_t BytesToTime(std::uint32_t bytes, std::uint32_t bytesPerMinute);
    // Samples in tenths at GetRateFloat, rounded down and held to 32 bits.
    virtual std::uint32_t TimeToSamples(std::uint32_t tenths);
    // Takes the fields from a header block of length bytes (from its version word on; see native
    // above). CLIPERR_IO when the block ends before its fields, CLIPERR_BADVERSION (and in version 4
    // CLIPERR_BADREVISION) when it is not this class's; no field is then taken, though the sample format
    // is reset, the codec flavor made 1 and the ids cleared. Version 4 also sets up the interleaver the
    // header names and gives that code (see SetInterleaver) with every field taken.
    virtual ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) = 0;
    // The header block of the fields as they are now (see native above) in a new block that the caller
    // deletes with delete[], length its bytes; null with length 0 when memory runs out.
    virtual std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) = 0;
    // The file's bytes before the header, read back from the stream, followed by SerializeHeader's block,
    // in a new block that the caller deletes with delete[]. Null with length 0 when there is no stream,
    // memory runs out, the whole passes 65535 bytes or the bytes cannot be read. Moves the stream.
    virtual std::uint8_t* GetFileStartBlock(std::uint16_t& length, std::uint16_t native);
    // What a listener to a stream of the clip receives before the header, in a new block that the
    // caller deletes with delete[]: the magic, and in version 4 the version words and the chunk header
    // with size (as given) for the chunk's size. size is then the block's bytes; null with size 0 when
    // memory runs out.
    virtual std::uint8_t* BuildPreamble(std::uint32_t& size) = 0;
    // Reads the file's header from the start of the stream: CLIPERR_IO when the magic, the version or
    // the block is not there, CLIPERR_NOCHUNK (version 4) when the file has no ".qd4" chunk,
    // CLIPERR_NOMEMORY. The stream is left after the header; fields may be partly reset on failure.
    virtual ClipError ReadHeader() = 0;
    // Writes a header block that the caller made, as it stands, where each version's WriteHeader writes.
    // 0, or CLIPERR_IO when there is no stream or the write fails.
    virtual ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) = 0;
    // Writes the header of the fields as they are now: 0, CLIPERR_NOMEMORY, or CLIPERR_IO when there is
    // no stream or the write fails. The data then starts after it.
    virtual ClipError WriteHeader() = 0;
    // Walks the chunks from the chunk header at offset, by their stated sizes, to the first with tag:
    // offset becomes its place and the stream stands there. CLIPERR_NOCHUNK when the file ends first,
    // a read or seek fails or the walk passes 32-bit offsets (offset is then unchanged).
    virtual ClipError FindChunk(std::uint32_t tag, std::uint32_t& offset);

    // The header's texts (a null text is empty); one longer than kMaxCountedString bytes is cut at a
    // whole character when written. CLIPERR_NOMEMORY leaves the text unset.
    virtual ClipError SetTitle(const char* text);
    virtual ClipError SetAuthor(const char* text);
    virtual ClipError SetCopyright(const char* text);
    virtual ClipError SetStreamTag(const char* text);
    // CLIPFLAG_* bits.
    virtual void SetFlags(std::uint8_t flags) { m_flags = flags; }
    // The sample rate a version-4 header states, in Hz as 16.16 fixed point. GetRateFloat and
    // TimeToSamples keep the rate last parsed (8000 Hz by default).
    virtual void SetRateFixed(std::uint32_t rate) { m_rateFixed = rate; }
    // Data bytes a minute of playing takes: the rate that times and durations are counted at.
    virtual void SetBytesPerMinute(std::uint32_t value) { m_bytesPerMinute = value; }
    // The second bytes-per-minute field of a version-4 header; nothing here reads it.
    virtual void SetBytesPerMinute2(std::uint32_t value) { m_bytesPerMinute2 = value; }
    // Bytes of one coded frame: seeks land on a multiple of it (0: anywhere).
    virtual void SetGranularity(std::uint32_t value) { m_granularity = value; }
    virtual void SetBits(std::uint16_t value) { m_bits = value; }
    virtual void SetChannels(std::uint16_t value) { m_channels = value; }
    // The reserved word of a version-4 header.
    virtual void SetReservedWord(std::uint32_t value) { m_reserved = value; }
    // The header's stream type, 2 for a live stream.
    virtual void SetStreamType(std::uint8_t value) { m_streamType = value; }
    // The stated data length; the duration stays as it was.
    virtual void SetDataLength(std::uint32_t value) { m_dataLength = value; }
    // Names the interleaver (at most 4 characters kept) and makes it; with the interleaved flag set,
    // the unit size, unit count and block size become its geometry, else a block is the units. 0, or
    // CLIPERR_NOMEMORY when the id names no interleaver (the data is then read a block of units at a
    // time, in playing order) or the block buffers cannot be made, or the interleaver's GetGeometry
    // failure; also left in g_clipLastError.
    virtual ClipError SetInterleaver(const char* id);
    // The header's unit count, unit size in bytes and interleaved flag; the blocks follow them at the
    // next SetInterleaver.
    virtual void SetInterleaveParams(std::uint16_t units, std::uint16_t unitBytes, std::uint8_t interleaved);
    // Nonzero: the data is stored in interleaved blocks (version 4 only; see SetInterleaver).
    virtual void SetInterleaved(std::uint8_t value) { m_interleaved = value; }
    // The codec's flavor and id (at most 4 characters kept; null: none).
    virtual void SetCodec(std::uint16_t flavor, const char* id);
    // The name the object gives its file; nothing is opened by it.
    virtual ClipError SetFileName(const char* text);

    virtual std::uint16_t GetVersion() { return m_version; }
    virtual std::uint16_t GetRevision() { return m_revision; }
    // The texts into buffer of size bytes: at most size - 1 of them, without half a character at the
    // end, zero-filled and terminated; an unset text is empty. Size 0 writes nothing.
    virtual void GetTitle(char* buffer, std::uint16_t size);
    virtual void GetAuthor(char* buffer, std::uint16_t size);
    virtual void GetCopyright(char* buffer, std::uint16_t size);
    virtual void GetStreamTag(char* buffer, std::uint16_t size);
    // The playing time of the data length, in tenths of a second, as of the last header parsed.
    virtual std::uint32_t GetDuration() { return m_duration; }
    // Bytes of one unit (a row of a block).
    virtual std::uint16_t GetUnitBytes() { return m_unitBytes; }
    virtual std::uint32_t GetBytesPerMinute() { return m_bytesPerMinute; }
    // The stated data length (FinishWriting makes it the bytes written).
    virtual std::uint32_t GetDataLength() { return m_dataLength; }
    virtual std::uint32_t GetGranularity() { return m_granularity; }
    virtual std::uint8_t GetStreamType() { return m_streamType; }
    // The header's bytes as last parsed (version 3: or written).
    virtual std::uint16_t GetHeaderLength() { return m_headerLength; }
    virtual std::uint16_t GetCodecFlavor() { return m_codecFlavor; }
    // Data bytes of one block in playing order (units times unit size): interleaved data is sought and
    // interleaved in these.
    virtual std::uint32_t GetSeekUnit() { return m_seekUnit; }
    // Bytes of one block as stored.
    virtual std::uint32_t GetBlockBytes() { return m_blockBytes; }
    virtual std::uint8_t GetFlags() { return m_flags; }
    // 16.16 fixed point, Hz.
    virtual std::uint32_t GetRateFixed() { return m_rateFixed; }
    // Hz, as the last header parsed states it (8000 by default).
    virtual float GetRateFloat() { return m_rateFloat; }
    virtual std::uint16_t GetBits() { return m_bits; }
    virtual std::uint16_t GetChannels() { return m_channels; }
    virtual void GetInterleaveParams(std::uint16_t& units, std::uint16_t& unitBytes, std::uint8_t& interleaved);
    // id receives at least 5 bytes.
    virtual void GetCodec(std::uint16_t& flavor, char* id);
    // The stream's 16-bit handle (see CByteStream::GetHandle), 0xFFFF when there is no stream.
    virtual std::uint16_t GetStreamHandle() = 0;
    // As GetTitle.
    virtual void GetFileName(char* buffer, std::uint16_t size);
    // Reads a big-endian 32-bit word at the stream's position: 0 when it is value, else CLIPERR_IO.
    virtual ClipError ExpectU32(std::uint32_t value);
    // Reads a big-endian 16-bit word at the stream's position; CLIPERR_IO (out unchanged) when short.
    virtual ClipError ReadU16(std::uint16_t& out);
    // Reads the header-length word at the stream's position: version 4 gives it as it stands, version 3
    // adds 8 (its word counts the block less 4; with the magic, out is where the data starts).
    // CLIPERR_IO with out 0 when it cannot be read.
    virtual ClipError ReadHeaderLength(std::uint16_t& out);
    // Interleaves one block: source holds GetSeekUnit bytes in playing order, destination receives
    // GetBlockBytes. CLIPERR_UNSUPPORTED without an interleaver, else its code (CInterleaver::Interleave).
    virtual ClipError InterleaveBlock(const std::uint8_t* source, std::uint8_t* destination);
    // CInterleaver::DeinterleaveWithLoss of the interleaver; 1 without one.
    virtual int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                     const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                     const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                                     std::uint16_t ringRows, std::uint16_t rowBytes);
    // The bytes SerializeHeader gives for the fields as they are now.
    virtual std::uint16_t HeaderSize() = 0;
    // Reads the next block of data into the block buffer (in playing order) and hands it out from
    // startOffset bytes into it. CLIPERR_END when no data is left or the file ends first, CLIPERR_IO
    // when the read fails (nothing is left to read either way), CLIPERR_UNSUPPORTED without block
    // buffers or, for interleaved data, without an interleaver; or the interleaver's failure.
    virtual ClipError ReadNextBlock(std::uint32_t startOffset) = 0;
    // The playing time of the data length at the bytes per minute, rounded down; 0 without a rate.
    virtual std::uint32_t ComputeDuration();

    // Writing, finishing, reading and time.
    // Writes count data bytes where the stream stands; what the stream's write returns, or -1 without a
    // stream. A write that the file's counts could not hold (see GetDataRoom) is refused whole: -1.
    // Only a write taken whole counts as written.
    std::int32_t WriteData(const void* data, std::uint32_t count);
    // Puts the data written so far in the file (the stream may gather writes): 0, or CLIPERR_IO when some
    // of it could not be written (or there is no stream); that part then no longer counts as written.
    ClipError SettleData();
    // Data bytes that may still be written: what the 32-bit data length can count on top of the
    // bytes written, and in version 4 what keeps the padded chunk's end, where the chunk table
    // goes, within a 32-bit offset.
    std::uint32_t GetDataRoom();
    // Seeks the stream to the data start, with the whole data length left to read, and starts the count
    // of bytes written again. CLIPERR_IO without a stream, or the seek's code; nothing is left to read then.
    ClipError SeekToDataStart();
    // Opens a chunk where the stream stands (version 4): writes its tag and a size of 0; the header and
    // data written next count in it. CLIPERR_UNSUPPORTED in version 3, CLIPERR_IO without a stream, past
    // a 32-bit offset or when the write fails.
    ClipError BeginChunk(std::uint32_t tag);
    // Closes the open chunk: settles the data, pads it with zeros to a multiple of 4 bytes, writes its
    // size and returns to where the stream stood. CLIPERR_UNSUPPORTED when no chunk is open (or in
    // version 3), SettleData's failure, or CLIPERR_IO. The chunk is closed whatever the outcome.
    ClipError EndChunk();
    // Settles the data, makes the bytes written the data length and writes it in the header's field,
    // leaving the stream after it; the count of bytes written starts again. SettleData's failure, or
    // CLIPERR_IO.
    ClipError PatchDataLength();
    // Appends the chunk table at the end of the file (version 4): the tag and offset of every chunk from
    // offset 8 on, its own included. CLIPERR_UNSUPPORTED in version 3, CLIPERR_IO when a chunk cannot
    // be read, the table would lie past a 32-bit offset or a write fails.
    ClipError WriteChunkTable();
    // Finishes a written clip of either version: closes the data chunk (version 4), patches the data
    // length, writes the chunk table (version 4) and writes the header again at its start with the
    // fields as they are now, so the final ones are set first. The data length is patched even when
    // the chunk could not be closed, so the data written stays counted; each other step runs only when
    // every step before it succeeded. The first failure, or 0.
    ClipError FinishWriting();
    // The data offset of tenths at bytesPerMinute: rounded down to the granularity, at most the data
    // length; actualTenths is the offset's own time.
    std::uint32_t TimeToOffset(std::uint32_t bytesPerMinute, std::uint32_t tenths, std::uint32_t& actualTenths);
    // Data bytes written since SeekToDataStart, or the data length when none are.
    std::uint32_t GetBytesWritten();
    // Seeks the stream to where the header was last read or written: the seek's code, 0 without a stream.
    ClipError SeekToHeaderStart();
    // Reads up to count data bytes as stored (not put in playing order), no further than the data left;
    // the bytes read, or -1 without a stream or when the read fails (nothing is left to read then).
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
    // is 0 while the chunk is open). The stream is left where it was. Version 3 has no chunks:
    // CLIPERR_UNSUPPORTED; CLIPERR_IO when the chunk header cannot be read.
    ClipError ReadDataChunk(std::uint32_t& tag, std::uint32_t& size);
    // The data length of a file whose header gives none: the bytes from the data start to the end of
    // the file, or, when the data chunk was closed, to the chunk's end less the padding after the
    // data. CLIPERR_IO when it cannot be measured or is more than a clip holds. Leaves the stream at
    // the data start.
    ClipError MeasureDataLength(std::uint32_t& length);
    // The descriptor of the file under the stream, -1 when there is none.
    int GetStreamDescriptor() { return m_stream ? m_stream->GetDescriptor() : -1; }

    // The stream the object reads and writes; the object owns it and deletes the one it had.
    void AttachStream(CByteStream* stream);
    // Hands the stream (or null) to the caller, who deletes it; the object is left without one.
    CByteStream* DetachStream();
    // The stream, still the object's; null when there is none.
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
        // A copy of text (null: empty); CLIPERR_NOMEMORY leaves it unset.
        ClipError Assign(const char* text);
        // A copy of n bytes of a counted string; 0 bytes leave it unset.
        ClipError AssignCounted(const std::uint8_t* bytes, std::uint8_t n);
        void Reset() { m_text.reset(); }

    private:
        std::unique_ptr<char[]> m_text;
    };

    // SetInterleaver for the id held.
    ClipError MakeInterleaver();
    // Big-endian, where the stream stands: 0 or CLIPERR_IO.
    ClipError WriteU32(std::uint32_t value);
    ClipError WriteChunkHeader(std::uint32_t tag, std::uint32_t size);
    // native nonzero: in this machine's byte order, not big-endian.
    ClipError WriteU32Ordered(std::uint32_t value, std::uint16_t native);
    // fromBigEndian 1: big-endian; any other value: this machine's byte order.
    ClipError ReadU16Ordered(std::uint16_t& out, std::uint16_t fromBigEndian);
    // Writes zeros up to the next multiple of multiple bytes; pad is how many.
    ClipError PadToMultiple(std::uint32_t multiple, std::uint32_t& pad);
    // The chunk table's entries, written where the stream stands; tableBytes their bytes.
    ClipError WriteChunkEntries(std::uint32_t& tableBytes);
    // The chunk search from offset: steps over chunks by their sizes until one has the tag.
    ClipError WalkChunks(std::uint32_t tag, std::uint32_t& offset);
    // Down to a whole seek unit, at most the data length.
    std::uint32_t RoundToSeekUnit(std::uint32_t offset);
    // Hands out the next piece of the block buffer: at most one unit, at most cap (0: no cap).
    std::uint32_t TakeFromBlock(std::uint8_t* buffer, std::uint32_t cap);
    // Capacity of the block buffers; (re)allocates both to hold bytes. False without memory.
    bool EnsureBlockBuffers(std::uint32_t bytes);
    void FreeBlockBuffers();
    // The file offset where the data ends, from the data start and length.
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

// Openers: a new object (the caller deletes it, which closes the file) or null; the code is left in
// g_clipLastError. Opening reads the magic and version word (CLIPERR_IO when they are not there,
// CLIPERR_BADVERSION for neither 3 nor 4) and then the header (ReadHeader's codes); a file that does
// not open (only regular files do) gives CLIPERR_OPEN, a lack of memory CLIPERR_NOMEMORY.
// Opens path read-only; the stream is left at the data start (SeekToDataStart), ready for reading.
CClipFile* OpenFileForReading(const char* path);
// Opens path with openFlags (QD_O_*) and reads its header; the stream is left after it, so
// SeekToDataStart comes before reading or seeking. The file's own version decides: version is not used.
CClipFile* OpenFileWithMode(const char* path, std::uint16_t openFlags, std::uint16_t version);
// Creates or empties path, read-write, for a clip of version 3 or 4 (CLIPERR_BADVERSION otherwise, the
// file emptied all the same); nothing is written yet.
CClipFile* CreateFileForWriting(const char* path, std::uint16_t version);
// As OpenFileForReading, on a stream that is already open (CLIPERR_IO when it does not rewind); the
// stream is owned from here on (deleted on failure). name (may be null) is only what the object calls
// its file.
CClipFile* OpenStreamForReading(CByteStream* stream, const char* name);
// As OpenFileForReading and CreateFileForWriting, on a file that is already open (a file checked when it
// was opened, a new file that has no name or must not be opened by its name again). The descriptor is
// owned from here on (closed on failure; a negative one gives CLIPERR_OPEN); name is only what the object
// calls its file.
CClipFile* OpenDescriptorForReading(int descriptor, const char* name);
CClipFile* CreateOnDescriptor(int descriptor, const char* name, std::uint16_t version);

// Time helpers shared by the version classes.
// A 16.16 fixed-point rate as a float.
float RateFromFixed(std::uint32_t rate);
