// qdpaste: joins compressed audio files of one compression type into a new file.
#include <cstdio>
#include <vector>

#include "DataFailure.h"
#include "ToolCommon.h"
#include "edit/EditLayer.h"
#include "qdbase/FileSizeSignal.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"

namespace {

// What the progress line needs across the copies.
std::vector<std::uint32_t> g_durations;
// The sum of the input durations from CheckInputs. When it is 0, no input is weighted, and the
// progress stays at g_completed.
unsigned long long g_durationSum = 0;
std::size_t g_current = 0;     // index of the input being copied
std::uint16_t g_completed = 0; // percentage done by the inputs before it

// Overall percentage = g_completed + this input's share of percent. For example, with durations 30
// and 10 (sum 40), the second input has g_completed 75 (30*100/40), and a percent of 50 shows
// 10*50/40 + 75 = 87. Any percent above 100 shows 100, whatever the rounding.
std::uint16_t PasteProgress(std::uint16_t percent) {
    std::uint16_t shown = g_completed;
    if (g_durationSum != 0) {
        shown = static_cast<std::uint16_t>(
            g_durations[g_current] * static_cast<unsigned long long>(percent) / g_durationSum + g_completed);
    }
    if (percent > 100) shown = 100;
    PrintProgress(shown);
    return 1;
}

void PrintUsage() {
    std::fputs("QDPASTE   Quendel File Editing Utility (32-bit) Version 2.0  02-15-96\n", stderr);
    std::fputs(kMakerNotice, stderr);
    std::fputs("\n", stderr);
    std::fputs("Usage:    qdpaste output.qd input1.qd [... inputn.qd ]\n", stderr);
}

// Checks every input and notes its duration; false after the message.
bool CheckInputs(int count, char** inputs) {
    std::uint16_t compression = 0;
    for (int i = 0; i < count; ++i) {
        const EditHandle handle = EditOpen(inputs[i], EDITMODE_READ, 0);
        if (handle == 0) {
            if (EditGetLastError() == EDITERR_NOTCLIP) {
                std::fprintf(stderr, "Input file %s is not a Quendel file.\n", inputs[i]);
            } else {
                std::fprintf(stderr, "Could not open input file %s.\n", inputs[i]);
            }
            return false;
        }
        const std::uint16_t c = EditGetCompression(handle);
        if (i == 0) {
            compression = c;
        } else if (c != compression) {
            EditClose(handle);
            std::fputs("Error: All input files must be of the same compression type.\n", stderr);
            return false;
        }
        g_durations.push_back(EditGetDuration(handle));
        g_durationSum += g_durations.back();
        EditClose(handle);
    }
    return true;
}

// An output-open failure is named only for the first input. For a later input the output is
// already open, so the generic message prints.
void PrintCopyFailure(const char* output, const char* input, bool first) {
    if (PrintDataFailure(EditGetLastError(), input, output)) return;
    switch (EditGetLastError()) {
    case EDITERR_COMPRESSION:
        std::fprintf(stderr, "Invalid compression of the source file %s.\n", input);
        break;
    case EDITERR_INCOMPLETE:
        std::fprintf(stderr, "Attempt writing to the file %s failed.\n", output);
        break;
    case EDITERR_OPENINPUT:
        std::fprintf(stderr, "Could not open input file %s\n.", input);
        break;
    case EDITERR_OPENOUTPUT:
        if (first) {
            std::fprintf(stderr, "Could not open output file %s\n.", output);
            break;
        }
        [[fallthrough]];
    default:
        std::fputs("Could not perform operation.\n", stderr);
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    qdbase::IgnoreFileSizeSignal();
    if (argc < 3) {
        PrintUsage();
        return 1;
    }
    const char* output = argv[1];
    char** inputs = argv + 2;
    const int count = argc - 2;
    // All inputs are checked before the output is touched in any way.
    if (!CheckInputs(count, inputs)) return 1;
    if (!HasQdExtension(output)) PrintExtensionWarning();
    // Each input is compared with the output, not only the first.
    for (int i = 0; i < count; ++i) {
        // Writing the output must not destroy an input.
        if (qdbase::IsSameFile(output, inputs[i])) {
            std::fprintf(stderr, "Could not open output file %s\n.", output);
            return 1;
        }
    }

    // The join goes to a new file that replaces the output only once it is complete; after
    // any failure the output is as it was.
    qdbase::CReplacementFile target;
    if (!target.Open(output)) {
        if (target.RefusedLink()) {
            PrintRefusedLink(output);
        } else {
            std::fprintf(stderr, "Could not open output file %s\n.", output);
        }
        return 1;
    }
    // The returned handle stays open, and each further input is appended through it.
    const EditHandle handle = EditPasteFirstInto(target.Descriptor(), inputs[0], PasteProgress);
    if (handle == 0) {
        PrintCopyFailure(output, inputs[0], true);
        return 1;
    }
    // Before each further input, g_completed gains the previous input's share. For example, with
    // durations 30 and 10, g_completed becomes 75 just before input 1 is appended.
    for (int i = 1; i < count; ++i) {
        if (g_durationSum != 0) {
            g_completed = static_cast<std::uint16_t>(g_completed + g_durations[g_current] * 100ull / g_durationSum);
        }
        g_current = static_cast<std::size_t>(i);
        if (!EditPasteAppend(handle, inputs[i], PasteProgress)) {
            PrintCopyFailure(output, inputs[i], false);
            // The target is not committed, so the output keeps its old contents.
            EditPasteClose(handle);
            return 1;
        }
    }
    // A percent above 100 makes PasteProgress show 100, covering the percentages lost to integer
    // division.
    PasteProgress(101);
    // The handle is closed first, so the header is finished before the file takes the output's
    // place. If the close fails, Commit is never called.
    if (!EditPasteClose(handle) || !target.Commit()) {
        if (target.KeptPath().empty()) {
            std::fprintf(stderr, "Attempt writing to the file %s failed.\n", output);
        } else {
            PrintKeptBeside(output, target.KeptPath().c_str());
        }
        return 1;
    }
    return 0;
}
