// The editor behind the edit layer's handles: one node per open file.
#pragma once

#include <cstdint>
#include <memory>

#include "edit/EditLayer.h"

#include "qdbase/RegularFile.h"
#include "qdclip/ClipFile.h"

// Process-wide results of the entry points (read as 16-bit).
extern std::uint32_t g_editLastError;
extern std::uint32_t g_editLastWarning;

struct EditNode {
    std::unique_ptr<CClipFile> file;
    std::uint16_t handle = 0;
    std::uint16_t mode = EDITMODE_READ;
    std::unique_ptr<EditNode> next;
    // Which file this is on disk, so that no file is both read and written.
    bool identified = false;
    qdbase::FileId id;
    // A data write came back short: the file holds bytes its header does not count, so it
    // cannot be finished.
    bool writeFailed = false;
};

class CEditor {
public:
    CEditor() = default;
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;
    ~CEditor();

    bool Empty() const { return m_head == nullptr; }

    EditHandle Open(const char* path, std::uint16_t mode, std::uint16_t compression);
    // A new file of the compression on a file already open for writing (EditCreateOn).
    EditHandle CreateOn(int descriptor, std::uint16_t compression);
    std::uint16_t Close(EditHandle handle);
    bool FileIdOf(EditHandle handle, qdbase::FileId& id) const;

    std::uint16_t SetTitle(EditHandle handle, const char* text);
    std::uint16_t SetAuthor(EditHandle handle, const char* text);
    std::uint16_t SetCopyright(EditHandle handle, const char* text);
    std::uint16_t SetFlags(EditHandle handle, std::uint8_t flags);
    std::uint16_t GetTitle(EditHandle handle, char* buffer, std::uint16_t size);
    std::uint16_t GetAuthor(EditHandle handle, char* buffer, std::uint16_t size);
    std::uint16_t GetCopyright(EditHandle handle, char* buffer, std::uint16_t size);
    std::uint16_t GetFlags(EditHandle handle, std::uint8_t* flags);
    std::uint16_t GetCompression(EditHandle handle);
    std::uint32_t GetDuration(EditHandle handle);

    std::uint16_t CopyRange(EditHandle destination, EditHandle source, const char* startText, const char* endText,
                            EditProgress progress);

    // Tenths of a second of "[[[days:]hours:]minutes:]seconds[.tenths]"; null is 0.
    static std::uint32_t ParseTime(const char* text);

private:
    // The node of a handle, or null; Find also sets the last error when there is none.
    EditNode* Lookup(EditHandle handle) const;
    EditNode* Find(EditHandle handle);
    // The node of a handle in mode 1, where its texts may still change.
    EditNode* FindForText(EditHandle handle);
    using TextSetter = ClipError (CClipFile::*)(const char*);
    using TextGetter = void (CClipFile::*)(char*, std::uint16_t);
    std::uint16_t SetText(EditHandle handle, const char* text, TextSetter setter);
    std::uint16_t GetText(EditHandle handle, char* buffer, std::uint16_t size, TextGetter getter);
    EditHandle OpenForReading(const char* path);
    // A new file at path, or on descriptor when path is null.
    EditHandle Create(const char* path, int descriptor, std::uint16_t compression);
    EditHandle Add(std::unique_ptr<CClipFile> file, std::uint16_t mode);
    EditNode* AddNode(std::unique_ptr<CClipFile> file, std::uint16_t mode);
    bool IsOpenFile(const qdbase::FileId& id, bool writing) const;
    // Writes the first header of a created file; false when a write failed.
    static bool StartWriting(EditNode& destination, const EditNode* source);
    // Finishes a written file; false when a data write or a finishing step failed.
    static bool Finish(EditNode& node);

    std::unique_ptr<EditNode> m_head;
};

// Which file on disk the handle's file is; false when the handle is not open or its file is unknown.
bool EditIdentify(EditHandle handle, qdbase::FileId& id);

// Start and end of a range in tenths; false when the end lies before the start.
// Without an end text, hasEnd is false and end is left alone.
bool ParseRange(const char* startText, const char* endText, std::uint32_t& start, std::uint64_t& end, bool& hasEnd);
