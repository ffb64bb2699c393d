// Opening and creating compressed audio files.
#include <new>

#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"
#include "qdclip/FileStream.h"

namespace {

// Reads the magic and the version word; 0 and the version, or the failure.
ClipError ReadVersion(CByteStream& stream, std::uint16_t& version) {
    // The stream is left just past the version word.
    std::uint8_t bytes[6];
    if (stream.Read(bytes, 4) != 4 || LoadU32BigEndian(bytes) != kClipMagic) return CLIPERR_IO;
    if (stream.Read(bytes + 4, 2) != 2) return CLIPERR_IO;
    version = LoadU16BigEndian(bytes + 4);
    return CLIPERR_NONE;
}

// Only versions 3 and 4 have classes; code tells why the result is null.
CClipFile* NewClipFile(std::uint16_t version, ClipError& code) {
    CClipFile* file = nullptr;
    if (version == 3) {
        file = new (std::nothrow) CClipFile3();
    } else if (version == 4) {
        file = new (std::nothrow) CClipFile4();
    } else {
        code = CLIPERR_BADVERSION;
        return nullptr;
    }
    code = file ? CLIPERR_NONE : CLIPERR_NOMEMORY;
    return file;
}

// Takes the stream, reads the header; deletes both on failure.
CClipFile* OpenOnStream(CByteStream* stream, const char* name, bool rewind, bool setDataEnd) {
    // Once attached, the stream belongs to the file and the local pointer is cleared, so the final
    // delete frees it only when no file took it. On any failure the file is deleted, and
    // g_clipLastError gets the outcome on every path.
    std::uint16_t version = 0;
    ClipError code = ReadVersion(*stream, version);
    CClipFile* file = code == CLIPERR_NONE ? NewClipFile(version, code) : nullptr;
    if (file != nullptr) {
        // A failed rewind skips ReadHeader and ends in the file's deletion.
        if (rewind) code = stream->Rewind();
        file->AttachStream(stream);
        stream = nullptr;
        if (code == CLIPERR_NONE) code = file->ReadHeader();
        if (name != nullptr) file->SetFileName(name);
        // Readers go on to the data start so the first read begins with data.
        if (code == CLIPERR_NONE && setDataEnd) code = file->SeekToDataStart();
        if (code != CLIPERR_NONE) {
            delete file;
            file = nullptr;
        }
    }
    delete stream;
    g_clipLastError = code;
    return file;
}

// flags are passed to the stream's Open; a failed open frees the stream and records its error.
CClipFile* OpenPath(const char* path, std::uint16_t flags, bool rewind, bool setDataEnd) {
    CByteStream* stream = NewFileStream();
    if (stream == nullptr) {
        g_clipLastError = CLIPERR_NOMEMORY;
        return nullptr;
    }
    if (const ClipError code = stream->Open(path, flags)) {
        delete stream;
        g_clipLastError = code;
        return nullptr;
    }
    return OpenOnStream(stream, path, rewind, setDataEnd);
}

} // namespace

CClipFile* OpenFileForReading(const char* path) { return OpenPath(path, QD_O_RDONLY, true, true); }

// The version argument is unused; with no rewind and no data seek, ReadHeader runs from just after
// the version word.
CClipFile* OpenFileWithMode(const char* path, std::uint16_t openFlags, std::uint16_t /*version*/) {
    return OpenPath(path, openFlags, false, false);
}

// The stream is rewound first so the magic is read from the file's start, and rewound again after
// the version check for ReadHeader.
CClipFile* OpenStreamForReading(CByteStream* stream, const char* name) {
    if (stream->Rewind() != CLIPERR_NONE) {
        delete stream;
        g_clipLastError = CLIPERR_IO;
        return nullptr;
    }
    return OpenOnStream(stream, name, true, true);
}

namespace {

// Takes the open stream for a new file of the version; deletes it on failure.
CClipFile* CreateOnStream(CByteStream* stream, const char* name, std::uint16_t version) {
    // No header is written here; the file only gets the stream and the name.
    ClipError code = CLIPERR_NONE;
    CClipFile* file = NewClipFile(version, code);
    if (file != nullptr) {
        if (name != nullptr) file->SetFileName(name);
        file->AttachStream(stream);
    } else {
        delete stream;
    }
    g_clipLastError = code;
    return file;
}

} // namespace

// Opens read-write, creating the file if missing and truncating it to empty.
CClipFile* CreateFileForWriting(const char* path, std::uint16_t version) {
    CByteStream* stream = NewFileStream();
    if (stream == nullptr) {
        g_clipLastError = CLIPERR_NOMEMORY;
        return nullptr;
    }
    if (const ClipError code = stream->Open(path, QD_O_RDWR | QD_O_CREAT | QD_O_TRUNC)) {
        delete stream;
        g_clipLastError = code;
        return nullptr;
    }
    return CreateOnStream(stream, path, version);
}

// A null stream means either a negative descriptor or no memory; NewFileStreamOn has already
// closed a valid descriptor.
CClipFile* OpenDescriptorForReading(int descriptor, const char* name) {
    CByteStream* stream = NewFileStreamOn(descriptor);
    if (stream == nullptr) {
        g_clipLastError = descriptor < 0 ? CLIPERR_OPEN : CLIPERR_NOMEMORY;
        return nullptr;
    }
    return OpenStreamForReading(stream, name);
}

CClipFile* CreateOnDescriptor(int descriptor, const char* name, std::uint16_t version) {
    CByteStream* stream = NewFileStreamOn(descriptor);
    if (stream == nullptr) {
        g_clipLastError = descriptor < 0 ? CLIPERR_OPEN : CLIPERR_NOMEMORY;
        return nullptr;
    }
    return CreateOnStream(stream, name, version);
}
