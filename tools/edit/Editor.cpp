// Opening, creating, finishing and closing the editor's files, and their header fields.
#include "edit/Editor.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "edit/ReadAheadStream.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFormat.h"

// Each entry point sets this to 0 first, and Fail sets a code, so after a call it holds only that
// call's error.
std::uint32_t g_editLastError = 0;
std::uint32_t g_editLastWarning = 0;

namespace {

// By codec flavor.
struct Compression {
    // Only row 0 has no id, which is how Create refuses compression 0.
    const char* codecId; // null: cannot be created
    // Copied into the header by Create through SetGranularity.
    std::uint32_t granularity;
    // Written twice by Create, to SetBytesPerMinute and SetBytesPerMinute2.
    std::uint32_t bytesPerMinute;
};

// Indexed by compression number. For example, compression 2 gives codec kFlavor2CodecId,
// granularity 38 and 114000 bytes a minute.
constexpr Compression kCompressions[] = {
    {nullptr, 0, 0},
    {kFlavor1HeaderId, 20, 60000},
    {kFlavor2CodecId, 38, 114000},
};

// Null for a number past the table (3 or more) or for row 0, and Create then fails with
// EDITERR_COMPRESSION.
const Compression* CreatableCompression(std::uint16_t compression) {
    if (compression >= sizeof kCompressions / sizeof kCompressions[0]) return nullptr;
    const Compression& c = kCompressions[compression];
    return c.codecId != nullptr ? &c : nullptr;
}

// Returns 0 so that any entry point can end with return Fail(code). No handle is 0, because
// AddNode counts handles from 1.
EditHandle Fail(std::uint32_t code) {
    g_editLastError = code;
    return 0;
}

// Only the clip layer's open error keeps its meaning. Every other failure to open or create a clip
// is reported as EDITERR_NOTCLIP.
std::uint16_t OpenFailure() { return g_clipLastError == CLIPERR_OPEN ? EDITERR_OPEN : EDITERR_NOTCLIP; }

// When the descriptor cannot be identified, the node stays unidentified, and IsOpenFile never
// matches it.
void Identify(EditNode& node) {
    qdbase::FileId id;
    if (qdbase::IdentifyDescriptor(node.file->GetStreamDescriptor(), id)) {
        node.identified = true;
        node.id = id;
    }
}

} // namespace

CEditor::~CEditor() {
    // Unlink iteratively so that a long list cannot exhaust the stack.
    while (m_head) m_head = std::move(m_head->next);
}

// Two readers of one file are allowed. There is a conflict when the new open writes or the open
// node writes. For example, reading a file already open by a read handle passes, but reading one
// held by a created handle fails.
bool CEditor::IsOpenFile(const qdbase::FileId& id, bool writing) const {
    for (const EditNode* n = m_head.get(); n; n = n->next.get()) {
        const bool nodeWrites = n->mode != EDITMODE_READ;
        // A new output may be no open file; an input may be no file being written.
        if ((writing || nodeWrites) && n->identified && n->id == id) return true;
    }
    return false;
}

// Mode EDITMODE_WRITING cannot be asked for, and gives EDITERR_MODE. For reading, compression is
// ignored.
EditHandle CEditor::Open(const char* path, std::uint16_t mode, std::uint16_t compression) {
    g_editLastError = 0;
    if (path == nullptr) return Fail(EDITERR_OPEN);
    if (mode == EDITMODE_READ) return OpenForReading(path);
    if (mode == EDITMODE_CREATED) return Create(path, -1, compression);
    return Fail(EDITERR_MODE);
}

EditHandle CEditor::CreateOn(int descriptor, std::uint16_t compression) {
    g_editLastError = 0;
    return Create(nullptr, descriptor, compression);
}

EditHandle CEditor::OpenForReading(const char* path) {
    // Only a regular file is a clip; a FIFO would block the open for ever.
    const int fd = qdbase::OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return Fail(EDITERR_OPEN);
    qdbase::FileId id;
    // The check runs before the file is parsed. When the file cannot be identified, it is skipped.
    if (qdbase::IdentifyDescriptor(fd, id) && IsOpenFile(id, false)) {
        ::close(fd);
        return Fail(EDITERR_OPEN);
    }
    std::unique_ptr<CClipFile> file(OpenDescriptorForReading(fd, path));
    if (!file) return Fail(OpenFailure());
    // Copies read the data a block at a time; read ahead of them.
    CByteStream* stream = CReadAheadStream::Wrap(file->DetachStream());
    if (stream == nullptr) return Fail(EDITERR_NOTCLIP);
    file->AttachStream(stream);
    // The seek comes after the wrap, so the read-ahead starts at the data.
    if (file->SeekToDataStart() != CLIPERR_NONE) return Fail(EDITERR_NOTCLIP);
    return Add(std::move(file), EDITMODE_READ);
}

EditHandle CEditor::Create(const char* path, int descriptor, std::uint16_t compression) {
    const Compression* c = CreatableCompression(compression);
    if (c == nullptr) return Fail(EDITERR_COMPRESSION);
    const std::uint16_t version = VersionForFlavor(compression);
    std::unique_ptr<CClipFile> file;
    qdbase::FileId id;
    if (path != nullptr) {
        // A path that cannot be identified (for example, one that does not exist yet) skips the
        // check. An existing file open under any handle is refused.
        if (qdbase::IdentifyPath(path, id) && IsOpenFile(id, true)) return Fail(EDITERR_OPEN);
        file.reset(CreateFileForWriting(path, version));
    } else {
        // Unlike a path, the descriptor must be identifiable, or the create fails.
        if (!qdbase::IdentifyDescriptor(descriptor, id) || IsOpenFile(id, true)) return Fail(EDITERR_OPEN);
        // The file is written through a descriptor of its own, which closing the handle closes.
        const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (own < 0) return Fail(EDITERR_OPEN);
        file.reset(CreateOnDescriptor(own, nullptr, version));
    }
    if (!file) return Fail(OpenFailure());
    if (file->WriteFileStart() != CLIPERR_NONE) {
        // A file this call created at path is removed, while the name still holds it.
        qdbase::FileId made;
        // The identity is taken before reset closes the file. RemoveIfStill then deletes only if
        // the name still refers to that file. A descriptor's file is never removed here.
        const bool known = path != nullptr && qdbase::IdentifyDescriptor(file->GetStreamDescriptor(), made);
        file.reset();
        if (known) qdbase::RemoveIfStill(path, made);
        return Fail(EDITERR_INCOMPLETE);
    }
    // These fields go only into the header in memory. The header is first written by StartWriting,
    // so until then the mode stays EDITMODE_CREATED, and the texts may still change.
    file->SetCodec(compression, c->codecId);
    file->SetGranularity(c->granularity);
    file->SetStreamType(0);
    file->SetBytesPerMinute(c->bytesPerMinute);
    file->SetBytesPerMinute2(c->bytesPerMinute);
    file->SetReservedWord(0);
    // StartWriting may later clear this flag for a version 4 destination, depending on the source.
    if (const char* interleaver = InterleaverIdFor(compression)) {
        file->SetInterleaved(1);
        file->SetInterleaver(interleaver);
    } else {
        file->SetInterleaved(0);
    }
    return Add(std::move(file), EDITMODE_CREATED);
}

// When AddNode fails (no free handle or no memory), the file it was given is destroyed with it.
EditHandle CEditor::Add(std::unique_ptr<CClipFile> file, std::uint16_t mode) {
    EditNode* node = AddNode(std::move(file), mode);
    if (node == nullptr) return Fail(EDITERR_NOTCLIP);
    Identify(*node);
    return node->handle;
}

// The list stays sorted with no duplicates. The walk follows handles 1, 2, 3... and takes the
// first gap. For example, with handles 1, 2 and 4 open, handle 3 is inserted before 4.
EditNode* CEditor::AddNode(std::unique_ptr<CClipFile> file, std::uint16_t mode) {
    // The smallest free handle, linked in handle order.
    std::uint32_t handle = 1;
    std::unique_ptr<EditNode>* link = &m_head;
    while (*link && (*link)->handle == handle) {
        ++handle;
        link = &(*link)->next;
    }
    // The count is 32-bit, so after all 65535 handles it reaches 65536 instead of wrapping to 0.
    if (handle > UINT16_MAX) return nullptr;
    std::unique_ptr<EditNode> node(new (std::nothrow) EditNode);
    if (!node) return nullptr;
    node->file = std::move(file);
    node->handle = static_cast<EditHandle>(handle);
    node->mode = mode;
    node->next = std::move(*link);
    *link = std::move(node);
    return link->get();
}

EditNode* CEditor::Lookup(EditHandle handle) const {
    for (EditNode* n = m_head.get(); n; n = n->next.get()) {
        if (n->handle == handle) return n;
    }
    return nullptr;
}

EditNode* CEditor::Find(EditHandle handle) {
    EditNode* node = Lookup(handle);
    if (node == nullptr) g_editLastError = EDITERR_HANDLE;
    return node;
}

// The mode becomes EDITMODE_WRITING before any write, so Close tries Finish even when this returns
// false.
bool CEditor::StartWriting(EditNode& destination, const EditNode* source) {
    CClipFile& file = *destination.file;
    const bool v4 = file.GetVersion() == 4;
    if (v4 && source != nullptr) {
        // Mark the data by what it will be: interleaved only when the source's blocks are.
        std::uint16_t units = 0, unitBytes = 0;
        std::uint8_t interleaved = 0;
        source->file->GetInterleaveParams(units, unitBytes, interleaved);
        // Interleaved only when the source is version 4 and its blocks are interleaved. A
        // destination of another version keeps the flag Create set.
        file.SetInterleaved(source->file->GetVersion() == 4 && interleaved ? 1 : 0);
    }
    destination.mode = EDITMODE_WRITING;
    // A version 4 file opens its chunk before the header.
    if (v4 && file.BeginChunk(kChunkTagQd4) != CLIPERR_NONE) return false;
    if (file.WriteHeader() != CLIPERR_NONE) return false;
    return file.SeekToDataStart() == CLIPERR_NONE;
}

bool CEditor::Finish(EditNode& node) {
    if (node.writeFailed) return false;
    // The header is written again too, with the final data length and flags.
    return node.file->FinishWriting() == CLIPERR_NONE;
}

// A written file is finished first, which rewrites its header, and then its stream is closed so
// that a close error counts. A read handle's stream is only destroyed with its node. The node is
// unlinked even on failure, so the handle is free again either way.
std::uint16_t CEditor::Close(EditHandle handle) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    bool ok = true;
    if (node->mode == EDITMODE_WRITING) ok = Finish(*node);
    if (node->mode != EDITMODE_READ && node->file->Stream() != nullptr) {
        // A written file counts only once it is closed.
        ok = node->file->Stream()->Close() == CLIPERR_NONE && ok;
    }
    std::unique_ptr<EditNode>* link = &m_head;
    while (link->get() != node) link = &(*link)->next;
    *link = std::move(node->next);
    if (!ok) return Fail(EDITERR_INCOMPLETE);
    return 1;
}

bool CEditor::FileIdOf(EditHandle handle, qdbase::FileId& id) const {
    const EditNode* node = Lookup(handle);
    if (node == nullptr || !node->identified) return false;
    id = node->id;
    return true;
}

// Texts may change only before StartWriting writes the header.
EditNode* CEditor::FindForText(EditHandle handle) {
    EditNode* node = Find(handle);
    if (node != nullptr && node->mode != EDITMODE_CREATED) {
        g_editLastError = EDITERR_MODE;
        return nullptr;
    }
    return node;
}

std::uint16_t CEditor::SetText(EditHandle handle, const char* text, TextSetter setter) {
    g_editLastError = 0;
    EditNode* node = FindForText(handle);
    if (node == nullptr) return 0;
    ((*node->file).*setter)(text != nullptr ? text : "");
    return 1;
}

std::uint16_t CEditor::GetText(EditHandle handle, char* buffer, std::uint16_t size, TextGetter getter) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    // A null buffer or a zero size still returns 1, so this can test whether a handle is open.
    if (buffer != nullptr && size != 0) ((*node->file).*getter)(buffer, size);
    return 1;
}

std::uint16_t CEditor::SetTitle(EditHandle handle, const char* text) {
    return SetText(handle, text, &CClipFile::SetTitle);
}

std::uint16_t CEditor::SetAuthor(EditHandle handle, const char* text) {
    return SetText(handle, text, &CClipFile::SetAuthor);
}

std::uint16_t CEditor::SetCopyright(EditHandle handle, const char* text) {
    return SetText(handle, text, &CClipFile::SetCopyright);
}

std::uint16_t CEditor::SetFlags(EditHandle handle, std::uint8_t flags) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    // Unlike the texts, flags may change while writing, because Finish writes the header again
    // with the final flags.
    if (node->mode == EDITMODE_READ) return Fail(EDITERR_MODE);
    node->file->SetFlags(flags);
    return 1;
}

std::uint16_t CEditor::GetTitle(EditHandle handle, char* buffer, std::uint16_t size) {
    return GetText(handle, buffer, size, &CClipFile::GetTitle);
}

std::uint16_t CEditor::GetAuthor(EditHandle handle, char* buffer, std::uint16_t size) {
    return GetText(handle, buffer, size, &CClipFile::GetAuthor);
}

std::uint16_t CEditor::GetCopyright(EditHandle handle, char* buffer, std::uint16_t size) {
    return GetText(handle, buffer, size, &CClipFile::GetCopyright);
}

std::uint16_t CEditor::GetFlags(EditHandle handle, std::uint8_t* flags) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    if (flags != nullptr) *flags = node->file->GetFlags();
    return 1;
}

// A bad handle also gives 0, so a caller tells the two apart by EditGetLastError. The codec id
// read into id is dropped.
std::uint16_t CEditor::GetCompression(EditHandle handle) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    std::uint16_t flavor = 0;
    char id[5] = {};
    node->file->GetCodec(flavor, id);
    return flavor;
}

std::uint32_t CEditor::GetDuration(EditHandle handle) {
    g_editLastError = 0;
    EditNode* node = Find(handle);
    if (node == nullptr) return 0;
    return node->file->GetDuration();
}
