// One audio file of an encoding run or of a panel: a WAV, AU, raw PCM or compressed source (or the
// compressed destination, whose writing half builds on this). Every sample comes out as 16-bit signed PCM.
// The object that meets a failure shows its message itself and enters state 7; its owner then ends what it
// was doing without a further message.
//
// Its members live in this folder, one group to a file:
//   AudioFile.cpp             construction, opening and closing, format checks (WAV, AU, compressed), SetCodec
//   AudioFileRead.cpp         seeking, reading bytes and samples, decoding compressed data
//   AudioFileDraw.cpp         DrawSignal
//   AudioFilePosition.cpp     progress range and position, length and position as text
//   AudioFileDestination.cpp  the destination: preparing it, Start, the headers, Write, Finish
//   AudioFileEncode.cpp       EncodeAndWrite (with the interleaved groups) and DecodeBlock
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ErrorReport.h"
#include "plat/mmio.h"
#include "plat/types.h"
#include "sources/AudioFileOwner.h"
#include "sources/SameFileRewrite.h"

class CClipFile;
class CCodecDll;
class CDestinationOwner;
class CEngineFrame;
class CProgressPanel;

class CAudioFile {
public:
    enum State : std::int32_t {
        kPcm = 1,        // uncompressed PCM samples (WAV, raw PCM, live input)
        kMuLaw = 2,      // 8-bit mu-law samples (AU, raw mu-law)
        kCompressed = 4, // compressed audio file
        kNotUsable = 5,  // present, but not (yet) usable as audio
        kNotFound = 6,   // not found or not openable
        kReported = 7,   // an error has been shown to the user
    };

    // Opens the file at once: readWrite for a destination (validated without messages), else read only.
    // Without an owner the object shows "Internal error" and is in state 7.
    CAudioFile(const char* path, CAudioFileOwner* owner, plat::BOOL readWrite);
    // The same for a file of the encoding view: only such a file can be prepared and written as a run's
    // destination, with the view's description, codec and batch mode.
    CAudioFile(const char* path, CDestinationOwner* owner, plat::BOOL readWrite);
    CAudioFile(const CAudioFile&) = delete;
    CAudioFile& operator=(const CAudioFile&) = delete;
    virtual ~CAudioFile();

    // The whole file into count panel columns from column first (two signed bytes each: minimum, maximum,
    // each a sample divided by 256 toward zero); columns holds 2 x (first + count) bytes. With reopen, a file
    // that is not open is opened for reading and writing first.
    virtual void DrawSignal(signed char* columns, unsigned count, CProgressPanel* panel, int first, plat::BOOL reopen);
    // write: the destination's new file is created under a temporary name beside it (GetTempFilePath) and
    // gets its first header; otherwise a source goes back to its data start. Either way no coded block is
    // gathered afterwards.
    virtual void Start(plat::BOOL write);
    // write: a destination that Start created is finished (chunk closed, data length patched, chunk table
    // written for version 4, header rewritten) and closed; the engine then puts it in place and reopens it.
    // A failed step is reported and leaves state 7.
    virtual void Finish(plat::BOOL write);
    // Creates the destination when needed and writes its header; final rewrites the header of a finished file
    // in place. A failure is reported and leaves state 7.
    virtual void WriteHeader(plat::BOOL final);
    // Origin 0 from the start, 1 from the current position, 2 from the end. A compressed file can only be
    // rewound. The new position, or -1.
    virtual int Seek(int offset, int origin);
    // Bytes read (short at the end of the data, which sets the end-of-data flag), 0 or -1; -1 too when the
    // file ends before its data end.
    virtual int Read(void* buffer, int bytes);
    // Bytes written. A write that moves fewer bytes than asked is reported and leaves state 7.
    virtual int Write(const void* buffer, int bytes);

    void Open(plat::BOOL readWrite);
    void Reopen(plat::BOOL readWrite) { Open(readWrite); }
    void Close();
    // Looks at the path again: when what stands there is not what was opened (a file has appeared, gone, or
    // been put or written in its place since), the object opens it anew, in the mode it was opened in, and its
    // state is that of what it finds (6 when nothing).
    void CheckExists();
    plat::BOOL ValidateFormat(plat::BOOL report);
    plat::BOOL ParseWave();
    plat::BOOL ParseAu();
    plat::BOOL OpenCompressed();
    // The format of a raw file as the user gave it: state 1 (PCM) or 2 (mu-law), data from offset 0.
    plat::BOOL SetPcmFormat(unsigned rate, int bits, int state);
    // count samples as 16-bit PCM at position (-1: where the last read stopped); the rest of out is zeroed.
    // For a compressed file count is a number of coded bytes: raw copies them, otherwise they are decoded
    // through the codec's running decoder (out then holds GetDecodeCapacity(count) samples). The number of
    // samples (raw: bytes) or -1.
    int ReadSamples(std::int16_t* out, unsigned count, int position, plat::BOOL raw);
    // Binds the codec entry (null: keeps the one it has) and takes its block sizes, ratio and id.
    void SetCodec(CCodecDll* codec, plat::BOOL encode);
    // The samples one ReadSamples of codedBytes may decode to, by the codec's contract.
    std::size_t GetDecodeCapacity(unsigned codedBytes) const;

    // Before a run into this destination: asks before an existing file is replaced or the source rewritten,
    // settles the description, and for the same file creates the temporary file. FALSE cancels the run.
    plat::BOOL PrepareDestination();
    // Codes whole blocks of data (raw: data is one block of coded bytes, copied) and writes each group as it
    // completes, interleaved when the destination is. The coded bytes produced, or -1.
    int EncodeAndWrite(const void* data, int bytes, plat::BOOL raw);
    // Decodes the block just coded (bytes > 0: a copied block of that many bytes) into out, which holds size
    // bytes. The PCM bytes decoded; 0 when nothing can be.
    int DecodeBlock(std::int16_t* out, int size, int bytes);

    void SetProgressRange(int total, int columns);
    // The panel column of a byte count (0: the current position, with the coded blocks still gathered).
    int GetProgressPos(int bytes);
    unsigned GetPositionMs() const;
    // The length (or, with position, the current position) as hours, minutes, seconds and tenths.
    void FormatLength(std::string& out, plat::BOOL position) const;

    plat::BOOL IsAtEnd() const { return m_endOfData; }
    plat::BOOL IsAppending() const { return m_keepExisting; }
    plat::BOOL IsInterleaved() const { return m_interleaved; }
    plat::BOOL IsUnitEmpty() const { return m_blockIndex == 0 ? plat::TRUE : plat::FALSE; }
    std::uint32_t GetSampleRate() const { return m_sampleRate; }
    int GetProgressTotal() const { return m_progressTotal; }
    // The new file of the run under way or just ended, before it takes the destination's place.
    std::string GetTempFilePath() const { return m_tempPath; }
    // Which file that is, so that only it is ever removed by that name.
    TemporaryFileId GetTempFileId() const { return m_tempId; }

    // Which file is open for reading now (the compressed file, or else the file the path names); FALSE when
    // neither can be told.
    plat::BOOL IdentifyOpenFile(qdbase::FileId& id);

    plat::BOOL IsSameFile() const { return m_sameFile; }
    void SetSameFile(plat::BOOL sameFile) { m_sameFile = sameFile; }
    void SetLiveHeader(plat::BOOL live) { m_liveHeader = live; }
    // A copy takes the interleaving of the compressed file it copies.
    void SetInterleaved(plat::BOOL interleaved) { m_interleaved = interleaved; }

    std::int32_t GetState() const { return m_state; }
    void SetState(std::int32_t state) { m_state = state; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetAuthor() const { return m_author; }
    const std::string& GetCopyright() const { return m_copyright; }
    plat::BOOL IsSelectiveRecord() const { return m_selectiveRecord; }
    plat::BOOL IsVelluto() const { return m_velluto; }
    std::uint16_t GetCodecFlavor() const { return m_codecFlavor; }
    // Four characters and a terminating zero.
    const char* GetCodecId() const { return m_codecId; }
    CCodecDll* GetCodec() const { return m_codec; }
    std::uint16_t GetBits() const { return m_bits; }
    std::uint16_t GetChannels() const { return m_channels; }
    std::int32_t GetDataStart() const { return m_dataStart; }
    std::int32_t GetDataEnd() const { return m_dataEnd; }
    std::int32_t GetPosition() const { return m_position; }
    std::int32_t GetReadVersion() const { return m_readVersion; }
    std::int32_t GetWriteVersion() const { return m_writeVersion; }

protected:
    template <class... Args>
    void Report(std::uint32_t messageId, const Args&... args) const {
        ReportError(m_owner ? m_owner->GetOwnerWindow() : nullptr, messageId, args...);
    }
    // Makes buffer hold at least bytes (freed and allocated anew when smaller); false without memory.
    static bool GrowBuffer(std::unique_ptr<std::uint8_t[]>& buffer, std::int32_t& capacity, std::int64_t bytes);
    // Up to `bytes` stored bytes into the unit buffer; -1, reported, when memory or the read fails.
    int ReadUnits(int bytes);
    plat::BOOL IsCompressed() const { return m_state == kCompressed ? plat::TRUE : plat::FALSE; }
    int ReadCompressed(std::uint8_t* buffer, std::uint32_t bytes);
    // Destination helpers.
    // The version of a new file: the one for the chosen codec's flavor, else for the file's.
    std::uint16_t NewFileVersion() const;
    void TakeDescriptionFrom(const CDestinationOwner& view);
    plat::BOOL CreateTemporaryDestination(const CDestinationOwner& view);
    plat::BOOL AskFileExists(CDestinationOwner& view);
    void CreateDestinationFile(const CDestinationOwner* view);
    void WriteHeaderFields(plat::BOOL final);
    // The interleaving of a new header, file or stream alike: wanted, and an interleaver for the codec's
    // flavor (InterleaverIdFor) that the library has; otherwise playing order. Units and unit bytes follow.
    void ApplyInterleaving(CClipFile& file, plat::BOOL wanted);
    // The header's codec (flavor, id, granularity) and description.
    void SetHeaderCodecAndDescription(CClipFile& file) const;
    // The header's flags (Selective Record, Velluto), sampling rate and bytes per minute of coded data.
    void SetHeaderFlagsAndRates(CClipFile& file) const;
    plat::BOOL FinishFile();
    // Reports 1056 for the file (once per run) and enters state 7.
    void WriteFailed();

    // What the path stood for when the file was last opened.
    struct DiskEntry {
        bool found = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        bool operator==(const DiskEntry&) const = default;
    };
    static DiskEntry LookAt(const std::string& path);

    std::int32_t m_state = kNotUsable;
    std::string m_path;
    DiskEntry m_opened;
    plat::BOOL m_openedReadWrite = plat::FALSE;
    std::string m_title;
    std::string m_author;
    std::string m_copyright;
    plat::BOOL m_selectiveRecord = plat::FALSE;
    plat::BOOL m_velluto = plat::TRUE;
    plat::BOOL m_liveHeader = plat::FALSE;
    std::uint16_t m_codecFlavor = 0;
    char m_codecId[5] = {};
    plat::BOOL m_sameFile = plat::FALSE;
    plat::HMMIO m_mmio = nullptr;
    CClipFile* m_compressedFile = nullptr;
    std::int32_t m_writeVersion = 4;
    std::int32_t m_readVersion = 0;
    std::int32_t m_dataStart = 0;
    std::int32_t m_position = 0;
    std::int32_t m_dataEnd = 0;
    // The open file's length, which may lie past what the positions above reach.
    std::int64_t m_fileLength = 0;
    std::uint16_t m_bits = 0;
    // 16-bit samples stored most significant byte first (AU), not in the WAV order.
    bool m_bigEndianSamples = false;
    std::uint16_t m_channels = 0;
    std::uint32_t m_sampleRate = 0;
    std::unique_ptr<std::uint8_t[]> m_unitBuffer;
    std::unique_ptr<std::uint8_t[]> m_groupBuffer;
    std::int32_t m_unitBufferCapacity = 0;
    std::int32_t m_groupBufferCapacity = 0;
    plat::BOOL m_endOfData = plat::FALSE;
    plat::BOOL m_keepExisting = plat::FALSE;
    plat::BOOL m_interleaved = plat::FALSE;
    std::int32_t m_ratioNumerator = 1;
    std::int32_t m_ratioDenominator = 1;
    std::string m_tempPath;
    TemporaryFileId m_tempId;
    CAudioFileOwner* m_owner = nullptr;
    // The owner as the encoding view; null for any other owner.
    CDestinationOwner* m_destinationOwner = nullptr;
    CEngineFrame* m_frame = nullptr;
    CCodecDll* m_codec = nullptr;
    std::int32_t m_progressColumns = 0;
    std::int32_t m_progressTotal = 0;
    std::int32_t m_codecPcmBytes = 0;
    std::int32_t m_codecCodedBytes = 0;
    std::uint16_t m_units = 1;
    std::uint16_t m_unitBytes = 240;
    std::uint32_t m_blockIndex = 0;
    std::int32_t m_blocksPerGroup = 1;
    // Start created this destination and Finish has not finished it yet.
    plat::BOOL m_writing = plat::FALSE;
    // A failed write of this destination has been reported (one message per run).
    plat::BOOL m_writeFailureReported = plat::FALSE;
    // Decoded samples of one block, sized by the decoder's contract.
    std::unique_ptr<std::int16_t[]> m_decodeBuffer;
    std::size_t m_decodeBufferSamples = 0;
};
