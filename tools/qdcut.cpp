// qdcut: copies a time range of a compressed audio file into a new file.
#include <cstdio>

#include "DataFailure.h"
#include "ToolCommon.h"
#include "edit/EditLayer.h"
#include "qdbase/FileSizeSignal.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"

namespace {

// Always returns 1, so a cut is never stopped.
std::uint16_t CutProgress(std::uint16_t percent) {
    PrintProgress(percent);
    return 1;
}

void PrintTimeFormats() {
    std::fputs("Usage:  qdcut output.qd input.qd StartTime EndTime\n", stderr);
    std::fputs("StartTime Format:  [[[days:]hours:]minutes:]seconds[.tenths]\n", stderr);
    std::fputs("EndTime Format: [+][[[days:]hours:]minutes:]seconds[.tenths]\n", stderr);
}

void PrintUsage() {
    std::fputs("QDCUT   Quendel File Editing Utility (32-bit)  Version 2.0   02-15-96\n", stderr);
    std::fputs(kMakerNotice, stderr);
    std::fputs("\n", stderr);
    PrintTimeFormats();
}

} // namespace

int main(int argc, char** argv) {
    qdbase::IgnoreFileSizeSignal();
    // Exactly four arguments: output, input, start and end.
    if (argc != 5) {
        PrintUsage();
        return 1;
    }
    const char* output = argv[1];
    const char* input = argv[2];
    const char* startTime = argv[3];
    const char* endTime = argv[4];
    // A missing extension only warns. The cut still runs.
    if (!HasQdExtension(output)) PrintExtensionWarning();

    // The cut goes to a new file that replaces the output only once it is complete; the
    // input is never the file replaced.
    qdbase::CReplacementFile target;
    // The input is never the file replaced. A same-file output is refused before the target is
    // opened.
    if (qdbase::IsSameFile(output, input) || !target.Open(output)) {
        if (target.RefusedLink()) {
            PrintRefusedLink(output);
        } else {
            std::fprintf(stderr, "\nCould not open output file %s\n.", output);
        }
        return 1;
    }
    // The cut is written through the target's descriptor. Commit then puts it in place of the
    // output. When Commit fails with a kept path, the finished file was left beside the output,
    // and its location is printed.
    if (EditCutInto(target.Descriptor(), input, startTime, endTime, CutProgress)) {
        if (!target.Commit()) {
            if (target.KeptPath().empty()) {
                std::fprintf(stderr, "\nAttempt writing to the file %s failed.\n", output);
            } else {
                std::fputs("\n", stderr);
                PrintKeptBeside(output, target.KeptPath().c_str());
            }
            return 1;
        }
        // Only EDITWARN_END and EDITWARN_BOTH print here. Any other warning, EDITWARN_START
        // included, prints nothing.
        switch (EditGetLastWarning()) {
        case EDITWARN_END:
            std::fprintf(stderr, "\nWarning: EndTime %s is beyond the range of the clip.\n", endTime);
            break;
        case EDITWARN_BOTH:
            std::fprintf(stderr, "\nWarning: StartTime %s is beyond the range of the clip.\n", startTime);
            std::fprintf(stderr, "Warning: EndTime %s is beyond the range of the clip.\n", endTime);
            std::fprintf(stderr, "Output file %s contains no audio data.\n", output);
            break;
        default:
            break;
        }
        return 0;
    }

    // The output is as it was before the run.
    std::fputs("\n", stderr);
    // Codes that PrintDataFailure reports end here. The others fall through to the messages below.
    if (PrintDataFailure(EditGetLastError(), input, output)) return 1;
    switch (EditGetLastError()) {
    case EDITERR_COMPRESSION:
        std::fprintf(stderr, "Invalid compression of the source file %s.\n", input);
        break;
    case EDITERR_NOTCLIP:
        std::fprintf(stderr, "Input file %s is not a Quendel file.\n", input);
        break;
    case EDITERR_INCOMPLETE:
        std::fprintf(stderr, "Attempt writing to the file %s failed.\n", output);
        break;
    case EDITERR_OPENINPUT:
        std::fprintf(stderr, "Could not open input file %s.\n", input);
        break;
    case EDITERR_OPENOUTPUT:
        std::fprintf(stderr, "Could not open output file %s\n.", output);
        break;
    // The end came before the start, so the time formats are shown again.
    case EDITERR_RANGE:
        std::fputs("Error: StartTime must occur before EndTime.\n", stderr);
        PrintTimeFormats();
        break;
    default:
        std::fputs("Could not perform operation.\n", stderr);
        break;
    }
    return 1;
}
