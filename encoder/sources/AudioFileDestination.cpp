// The writing half of the audio file object: preparing an existing destination, creating the file, its
// header, finishing it and writing coded bytes.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFormat.h"
#include "sources/AudioFile.h"
#include "sources/DestinationOwner.h"
#include "sources/FileExistsDlg.h"
#include "sources/SameFileRewrite.h"

namespace {

constexpr char kLiveTag[] = "LIVE";
// As long as the live tag, so the final header keeps its length.
constexpr char kFinishedLiveTag[] = "    ";
constexpr std::uint8_t kLiveStreamType = 2;

bool ExistsOnDisk(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// A new file of the version under a temporary name beside path, written through the descriptor it was
// created with; the library object, or null (tempPath then empty, refusedLink TRUE for a link of another
// user).
CClipFile* CreateTemporaryClip(const std::string& path, int version, std::string& tempPath, TemporaryFileId& id,
                               plat::BOOL& refusedLink) {
    int descriptor = -1;
    tempPath = CreateTemporaryFileBeside(path, descriptor, id, &refusedLink);
    if (tempPath.empty()) return nullptr;
    CClipFile* file = CreateOnDescriptor(descriptor, tempPath.c_str(), static_cast<std::uint16_t>(version));
    if (file == nullptr) {
        RemoveTemporaryFile(tempPath, id);
        tempPath.clear();
    }
    return file;
}

} // namespace

CAudioFile::CAudioFile(const char* path, CDestinationOwner* owner, plat::BOOL readWrite)
        : CAudioFile(path, static_cast<CAudioFileOwner*>(owner), readWrite) {
    m_destinationOwner = owner;
}

std::uint16_t CAudioFile::NewFileVersion() const {
    return VersionForFlavor(m_codec ? m_codec->GetFlavor() : m_codecFlavor);
}

void CAudioFile::TakeDescriptionFrom(const CDestinationOwner& view) {
    const CDescription d = view.GetDescription();
    m_title = d.title;
    m_author = d.author;
    m_copyright = d.copyright;
    m_selectiveRecord = d.selectiveRecord;
    m_velluto = d.velluto;
}

void CAudioFile::WriteFailed() {
    if (!m_writeFailureReported) Report(IDS_CANNOT_WRITE_FILE, m_path);
    m_writeFailureReported = plat::TRUE;
    m_state = kReported;
}

plat::BOOL CAudioFile::PrepareDestination() {
    CDestinationOwner* view = m_destinationOwner;
    if (view == nullptr) return plat::FALSE;
    // A file that has had its message still exists: it is asked about like any other file, never replaced
    // unasked.
    if (m_state == kReported) m_state = ExistsOnDisk(m_path) ? kNotUsable : kNotFound;
    m_tempPath.clear();
    if (m_state == kNotFound) return plat::TRUE;

    if (m_sameFile || m_state != kCompressed) {
        const std::uint32_t question = m_sameFile ? IDS_CHANGE_SOURCE_DESCRIPTION : IDS_REPLACE_DESTINATION;
        if (!view->IsBatchMode() &&
            plat::MessageBox(view->GetOwnerWindow(), LoadString(question), LoadString(IDS_APP_TITLE),
                             plat::MB_YESNO | plat::MB_ICONEXCLAMATION) != plat::IDYES) {
            return plat::FALSE;
        }
        TakeDescriptionFrom(*view);
        return m_sameFile ? CreateTemporaryDestination(*view) : plat::TRUE;
    }
    return AskFileExists(*view);
}

plat::BOOL CAudioFile::CreateTemporaryDestination(const CDestinationOwner& view) {
    Close();
    const CCodecDll* codec = view.GetChosenCodec();
    m_writeVersion = VersionForFlavor(codec ? codec->GetFlavor() : 0);
    m_dataStart = m_dataEnd = m_position = 0;
    plat::BOOL refusedLink = plat::FALSE;
    m_compressedFile = CreateTemporaryClip(m_path, m_writeVersion, m_tempPath, m_tempId, refusedLink);
    if (m_compressedFile == nullptr) {
        if (refusedLink) {
            Report(IDS_LINK_OF_ANOTHER_USER, m_path);
        } else {
            Report(IDS_CANNOT_CREATE_FILE, (std::filesystem::path(m_path).parent_path() / "tmpenc.tmp").string());
        }
        return plat::FALSE;
    }
    return plat::TRUE;
}

plat::BOOL CAudioFile::AskFileExists(CDestinationOwner& view) {
    const CDescription form = view.GetDescription();
    const bool differs = m_title != form.title || m_author != form.author || m_copyright != form.copyright;
    const CCodecDll* chosen = view.GetChosenCodec();
    const char* oldCompression = nullptr;
    if (chosen && chosen->GetFlavor() != m_codecFlavor && m_codec) oldCompression = m_codec->GetName().c_str();

    CFileExistsDlg dialog(&view, this, differs ? plat::TRUE : plat::FALSE, plat::TRUE, oldCompression);
    if (!view.IsBatchMode() && dialog.DoModal() != plat::IDOK) return plat::FALSE;
    if (differs) {
        if (dialog.m_descriptionChoice == 0) {
            view.CopyDescriptionFrom(this);
        } else {
            TakeDescriptionFrom(view);
        }
    }
    return plat::TRUE;
}

void CAudioFile::Start(plat::BOOL write) {
    if (write) {
        m_state = kCompressed;
        m_writeFailureReported = plat::FALSE;
        WriteHeader(plat::FALSE);
        m_writing = m_state == kCompressed && m_compressedFile != nullptr ? plat::TRUE : plat::FALSE;
        if (m_keepExisting) Seek(0, SEEK_END);
    } else {
        Seek(m_dataStart, SEEK_SET);
    }
    m_blockIndex = 0;
}

void CAudioFile::CreateDestinationFile(const CDestinationOwner* view) {
    Close();
    if (!m_path.empty()) m_writeVersion = NewFileVersion();
    // The new file is written beside the destination and takes its place when the run has ended, so the file
    // there stays whole until then, whatever happens to the program.
    m_tempPath.clear();
    plat::BOOL refusedLink = plat::FALSE;
    if (MayReplaceFile(m_path, &refusedLink)) {
        m_compressedFile = CreateTemporaryClip(m_path, m_writeVersion, m_tempPath, m_tempId, refusedLink);
    }
    m_dataStart = m_dataEnd = m_position = 0;
    if (m_compressedFile == nullptr) {
        Report(refusedLink ? IDS_LINK_OF_ANOTHER_USER : IDS_CANNOT_CREATE_FILE, m_path);
        m_state = kReported;
        return;
    }
    m_state = kCompressed;
    if (view) TakeDescriptionFrom(*view);
}

void CAudioFile::WriteHeader(plat::BOOL final) {
    const CDestinationOwner* view = m_destinationOwner;
    const bool keep = m_compressedFile != nullptr && m_state == kCompressed && (m_keepExisting || m_sameFile);
    if (!keep) {
        CreateDestinationFile(view);
        if (m_state == kReported) return;
    }
    if (!final && !m_keepExisting) {
        // A new file (the temporary one of a rewrite too) holds the codec's decoded output.
        m_dataStart = 0;
        m_bits = 16;
        m_sampleRate = 8000;
        m_channels = 1;
    }
    if (!final && m_compressedFile->WriteFileStart() != CLIPERR_NONE) {
        WriteFailed();
        return;
    }
    WriteHeaderFields(final);
    if (m_state == kReported) return;
    if (m_compressedFile->WriteHeader() != CLIPERR_NONE || m_compressedFile->SeekToDataStart() != CLIPERR_NONE) {
        WriteFailed();
        return;
    }
    std::uint32_t actual = 0;
    m_compressedFile->SeekTime(0, actual);
    m_dataStart = 0;
}

void CAudioFile::ApplyInterleaving(CClipFile& file, plat::BOOL wanted) {
    const char* id = InterleaverIdFor(m_codecFlavor);
    m_interleaved = wanted && id != nullptr ? plat::TRUE : plat::FALSE;
    if (m_interleaved) {
        file.SetInterleaved(1);
        if (file.SetInterleaver(id) != CLIPERR_NONE) {
            // The data goes in playing order, and the header says so.
            m_interleaved = plat::FALSE;
            file.SetInterleaver(kNoInterleaverId);
        }
    }
    if (m_interleaved) {
        std::uint8_t flag = 0;
        file.GetInterleaveParams(m_units, m_unitBytes, flag);
    } else {
        file.SetInterleaved(0);
    }
}

void CAudioFile::WriteHeaderFields(plat::BOOL final) {
    CClipFile& file = *m_compressedFile;
    SetHeaderCodecAndDescription(file);
    if (m_liveHeader) {
        file.SetStreamTag(final ? kFinishedLiveTag : kLiveTag);
        file.SetStreamType(final ? 0 : kLiveStreamType);
    } else {
        file.SetStreamTag("");
        file.SetStreamType(0);
    }
    SetHeaderFlagsAndRates(file);
    file.SetBits(m_bits);
    file.SetChannels(m_channels);

    // The run set the interleaving before the start (a copy its source's, coding the error-correction
    // switch's); the final header describes the data as it was written.
    if (!final) {
        ApplyInterleaving(file, m_interleaved);
    } else if (m_interleaved) {
        file.SetInterleaved(1);
        std::uint8_t flag = 0;
        file.GetInterleaveParams(m_units, m_unitBytes, flag);
    } else {
        file.SetInterleaved(0);
    }
    file.SetReservedWord(0);
    if (!final && file.GetVersion() >= 4 && file.BeginChunk(kChunkTagQd4) != CLIPERR_NONE) WriteFailed();
}

int CAudioFile::Write(const void* buffer, int bytes) {
    if (buffer == nullptr || bytes <= 0) return 0;
    int written = -1;
    if (m_state == kCompressed) {
        if (m_compressedFile) written = m_compressedFile->WriteData(buffer, static_cast<std::uint32_t>(bytes));
    } else if (m_mmio) {
        written = plat::mmioWrite(m_mmio, static_cast<const char*>(buffer), bytes);
    }
    if (written != bytes) WriteFailed();
    if (written > 0) m_position += written;
    return written;
}

plat::BOOL CAudioFile::FinishFile() {
    // The final header fields go in first: the library writes the header last.
    WriteHeaderFields(plat::TRUE);
    const ClipError finished = m_compressedFile->FinishWriting();
    m_dataEnd = static_cast<std::int32_t>(m_compressedFile->GetBytesWritten());
    return finished == CLIPERR_NONE ? plat::TRUE : plat::FALSE;
}

void CAudioFile::Finish(plat::BOOL write) {
    if (!write || m_compressedFile == nullptr || !m_writing) return;
    m_writing = plat::FALSE;
    // After a failed write (its message shown) the file is still finished with what it holds.
    const bool failedBefore = m_state == kReported;
    m_state = kCompressed;
    const plat::BOOL finished = FinishFile();
    if (!finished) WriteFailed();
    // The file is opened again where it ends up, once the engine has put it in place.
    delete m_compressedFile;
    m_compressedFile = nullptr;
    if (failedBefore || !finished) m_state = kReported;
}

void CAudioFile::SetHeaderFlagsAndRates(CClipFile& file) const {
    file.SetFlags(static_cast<std::uint8_t>((m_selectiveRecord ? CLIPFLAG_SELECTIVE_RECORD : 0) |
                                            (m_velluto ? CLIPFLAG_VELLUTO : 0)));
    file.SetRateFixed(m_sampleRate * 65536u);
    const auto numerator = static_cast<std::uint32_t>(m_ratioNumerator > 0 ? m_ratioNumerator : 1);
    const auto denominator = static_cast<std::uint32_t>(m_ratioDenominator > 0 ? m_ratioDenominator : 1);
    const std::uint32_t bytesPerMinute = m_sampleRate * 120u / numerator * denominator;
    file.SetBytesPerMinute(bytesPerMinute);
    file.SetBytesPerMinute2(bytesPerMinute);
}

void CAudioFile::SetHeaderCodecAndDescription(CClipFile& file) const {
    file.SetCodec(m_codecFlavor, m_codecFlavor == 1 ? kFlavor1HeaderId : m_codecId);
    file.SetGranularity(static_cast<std::uint32_t>(m_codecCodedBytes > 0 ? m_codecCodedBytes : 0));
    file.SetTitle(m_title.c_str());
    file.SetAuthor(m_author.c_str());
    file.SetCopyright(m_copyright.c_str());
}
