// The join and cut drivers: whole operations over the edit layer's entry points.
#include "edit/Editor.h"

#include "qdbase/ReplacementFile.h"

namespace {

constexpr std::uint16_t kTextBytes = 256;

// Title, author, copyright and flags of the input become the output's.
void CopyHeaderFields(EditHandle output, EditHandle input) {
    char text[kTextBytes];
    if (EditGetTitle(input, text, kTextBytes)) EditSetTitle(output, text);
    if (EditGetAuthor(input, text, kTextBytes)) EditSetAuthor(output, text);
    if (EditGetCopyright(input, text, kTextBytes)) EditSetCopyright(output, text);
    std::uint8_t flags = 0;
    if (EditGetFlags(input, &flags)) EditSetFlags(output, flags);
}

// Where a driver writes: a path it creates (and removes again when the run fails), or a file already open
// that stays the caller's.
struct Output {
    const char* path = nullptr;
    int descriptor = -1;

    EditHandle Create(std::uint16_t compression) const {
        return path != nullptr ? EditOpen(path, EDITMODE_CREATED, compression) : EditCreateOn(descriptor, compression);
    }
};

// Creates the output in the input's compression; 0 with the driver's code on failure.
EditHandle CreateOutput(const Output& output, EditHandle input) {
    const EditHandle handle = output.Create(EditGetCompression(input));
    if (handle == 0) {
        const std::uint32_t code = g_editLastError;
        EditClose(input);
        g_editLastError = code == EDITERR_OPEN ? EDITERR_OPENOUTPUT : code;
    }
    return handle;
}

// Closes the output, which finishes what was copied. A file this run created at a path is removed, while the
// name still holds it, unless it is to be kept and could be finished: no file with a wrong header stays behind.
std::uint16_t CloseOutput(EditHandle handle, const Output& output, bool keep) {
    qdbase::FileId made;
    const bool known = output.path != nullptr && EditIdentify(handle, made);
    const std::uint16_t finished = EditClose(handle);
    if ((!keep || !finished) && known) qdbase::RemoveIfStill(output.path, made);
    return finished;
}

EditHandle PasteFirst(const Output& output, const char* input, EditProgress progress) {
    const EditHandle in = EditOpen(input, EDITMODE_READ, 0);
    if (in == 0) {
        g_editLastError = EDITERR_OPENINPUT;
        return 0;
    }
    const EditHandle out = CreateOutput(output, in);
    if (out == 0) return 0;
    CopyHeaderFields(out, in);
    const std::uint16_t copied = EditCopyRange(out, in, nullptr, nullptr, progress);
    const std::uint32_t code = g_editLastError;
    EditClose(in);
    if (!copied) CloseOutput(out, output, true); // what was copied stays when it can be finished
    g_editLastError = code;
    return copied ? out : 0;
}

std::uint16_t Cut(const Output& output, const char* input, const char* startText, const char* endText,
                  EditProgress progress) {
    const EditHandle in = EditOpen(input, EDITMODE_READ, 0);
    if (in == 0) {
        if (g_editLastError == EDITERR_OPEN) g_editLastError = EDITERR_OPENINPUT;
        return 0;
    }
    // A range that cannot be cut fails before the output is touched.
    std::uint32_t start = 0;
    std::uint64_t end = 0;
    bool hasEnd = false;
    if (!ParseRange(startText, endText, start, end, hasEnd)) {
        EditClose(in);
        g_editLastError = EDITERR_RANGE;
        return 0;
    }
    const EditHandle out = CreateOutput(output, in);
    if (out == 0) return 0;
    CopyHeaderFields(out, in);
    const std::uint16_t copied = EditCopyRange(out, in, startText, endText, progress);
    std::uint32_t code = g_editLastError;
    EditClose(in);
    const std::uint16_t finished = CloseOutput(out, output, copied);
    if (copied && !finished) code = g_editLastError;
    g_editLastError = code;
    return copied && finished ? 1 : 0;
}

} // namespace

EditHandle EditPasteFirst(const char* output, const char* input, EditProgress progress) {
    return PasteFirst(Output{output, -1}, input, progress);
}

EditHandle EditPasteFirstInto(int output, const char* input, EditProgress progress) {
    return PasteFirst(Output{nullptr, output}, input, progress);
}

std::uint16_t EditPasteAppend(EditHandle output, const char* input, EditProgress progress) {
    const EditHandle in = EditOpen(input, EDITMODE_READ, 0);
    if (in == 0) {
        g_editLastError = EDITERR_OPENINPUT;
        return 0;
    }
    const std::uint16_t copied = EditCopyRange(output, in, nullptr, nullptr, progress);
    const std::uint32_t code = g_editLastError;
    EditClose(in);
    g_editLastError = code;
    return copied;
}

std::uint16_t EditPasteClose(EditHandle output) { return EditClose(output); }

std::uint16_t EditCut(const char* output, const char* input, const char* startText, const char* endText,
                      EditProgress progress) {
    return Cut(Output{output, -1}, input, startText, endText, progress);
}

std::uint16_t EditCutInto(int output, const char* input, const char* startText, const char* endText,
                          EditProgress progress) {
    return Cut(Output{nullptr, output}, input, startText, endText, progress);
}
