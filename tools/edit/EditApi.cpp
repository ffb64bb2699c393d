// The edit layer's entry points: the process-wide editor behind the handles.
#include <new>

#include "edit/Editor.h"

namespace {

// The one editor behind every handle: EditorForOpen makes it on demand and EditClose deletes it
// once its last handle is closed, so a handle is valid only while this editor lives.
CEditor* g_editor = nullptr;

// The editor, or null with the last error set when there is none.
CEditor* Editor() {
    // Every entry point that takes a handle, apart from EditIdentify, comes through here: with no
    // editor no handle can be known, so they fail with EDITERR_HANDLE and return 0.
    if (g_editor == nullptr) g_editLastError = EDITERR_HANDLE;
    return g_editor;
}

// The editor, made by the first open.
CEditor* EditorForOpen() {
    if (g_editor == nullptr) g_editor = new (std::nothrow) CEditor;
    // A failed allocation comes back as null from nothrow new and is reported as EDITERR_NOTCLIP,
    // and the opens then return handle 0.
    if (g_editor == nullptr) g_editLastError = EDITERR_NOTCLIP;
    return g_editor;
}

} // namespace

EditHandle EditOpen(const char* path, std::uint16_t mode, std::uint16_t compression) {
    CEditor* editor = EditorForOpen();
    return editor != nullptr ? editor->Open(path, mode, compression) : 0;
}

EditHandle EditCreateOn(int descriptor, std::uint16_t compression) {
    CEditor* editor = EditorForOpen();
    return editor != nullptr ? editor->CreateOn(descriptor, compression) : 0;
}

std::uint16_t EditClose(EditHandle handle) {
    CEditor* editor = Editor();
    if (editor == nullptr) return 0;
    const std::uint16_t result = editor->Close(handle);
    // Freed once no handle remains, so the next open builds a fresh editor and any older handle
    // reports EDITERR_HANDLE.
    if (editor->Empty()) {
        delete editor;
        g_editor = nullptr;
    }
    return result;
}

bool EditIdentify(EditHandle handle, qdbase::FileId& id) {
    // Reads g_editor directly, so with no editor it returns false without touching the last error.
    return g_editor != nullptr && g_editor->FileIdOf(handle, id);
}

std::uint16_t EditSetTitle(EditHandle handle, const char* text) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->SetTitle(handle, text) : 0;
}

std::uint16_t EditSetAuthor(EditHandle handle, const char* text) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->SetAuthor(handle, text) : 0;
}

std::uint16_t EditSetCopyright(EditHandle handle, const char* text) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->SetCopyright(handle, text) : 0;
}

std::uint16_t EditSetFlags(EditHandle handle, std::uint8_t flags) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->SetFlags(handle, flags) : 0;
}

std::uint16_t EditGetTitle(EditHandle handle, char* buffer, std::uint16_t size) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetTitle(handle, buffer, size) : 0;
}

std::uint16_t EditGetAuthor(EditHandle handle, char* buffer, std::uint16_t size) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetAuthor(handle, buffer, size) : 0;
}

std::uint16_t EditGetCopyright(EditHandle handle, char* buffer, std::uint16_t size) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetCopyright(handle, buffer, size) : 0;
}

std::uint16_t EditGetFlags(EditHandle handle, std::uint8_t* flags) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetFlags(handle, flags) : 0;
}

std::uint16_t EditCopyRange(EditHandle destination, EditHandle source, const char* startText, const char* endText,
                            EditProgress progress) {
    CEditor* editor = Editor();
    // The editor checks both handles; without an editor neither can be open.
    return editor != nullptr ? editor->CopyRange(destination, source, startText, endText, progress) : 0;
}

std::uint16_t EditGetCompression(EditHandle handle) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetCompression(handle) : 0;
}

std::uint32_t EditGetDuration(EditHandle handle) {
    CEditor* editor = Editor();
    return editor != nullptr ? editor->GetDuration(handle) : 0;
}

// These wrappers set the last error only on failure and never clear it, so a code can outlive the
// call that set it.
std::uint16_t EditGetLastError() { return static_cast<std::uint16_t>(g_editLastError); }

std::uint16_t EditGetLastWarning() { return static_cast<std::uint16_t>(g_editLastWarning); }
