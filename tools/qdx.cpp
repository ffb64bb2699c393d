// qdx: prints and rewrites the descriptive header of compressed audio files.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ClipDataCopy.h"
#include "FileEnum.h"
#include "ToolCommon.h"
#include "qdbase/FileSizeSignal.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFormat.h"

namespace {

constexpr int kNotFound = 69;
constexpr int kNotCreated = 70;
constexpr int kRefusedLink = 71;
constexpr int kNotWritten = 72;
constexpr int kBeingWritten = 73;
constexpr int kKeptBeside = 74;
constexpr std::uint16_t kTextBytes = 256;
constexpr long kNotGiven = -1;

struct Options {
    const char* title = nullptr;
    const char* author = nullptr;
    const char* copyright = nullptr;
    const char* output = nullptr;
    long selectiveRecord = kNotGiven;
    long velluto = kNotGiven;
    bool fix = false;
    bool info = false;
};

void PrintBanner() {
    std::fprintf(stderr, "Quendel Exchange, Version %s\n", "2.1b1 Beta");
    std::fputs(kMakerNotice, stderr);
}

void PrintUsage() {
    std::fputs("Usage: qdx [options] file | dir\n"
               "\n"
               "  options can be one of:\n"
               "\n"
               "    -ooutfile               the output file name; default is the file.\n"
               "    -t\"title\"               the title string; optional\n"
               "    -a\"author\"              the author string; optional\n"
               "    -c\"copyright\"           the copyright string; optional\n"
               "    -w[0|1]                 enable Selective Record; default is 0; optional\n"
               "    -p[0|1]                 enable Velluto; default is 0; optional\n"
               "    -f                      fix an QD file header\n"
               "    -i                      print QD file header info\n"
               "    -help                   print this message and exit\n"
               "    -v                      print version and exit\n"
               "  \n"
               "examples:\n"
               "\n"
               "  qdx -i file.qd\n"
               "  qdx -i qdfiles_dir\n"
               "  qdx -t\"My Title\" -a\"My Name\" -c\"My Company, 1996\"  file.qd\n"
               "  qdx -t\"My Title\" file.qd\n"
               "  qdx -t\"My Title\" qdfiles_dir/*.qd\n"
               "\n"
               "\n",
               stderr);
}

// The rest of an option word as a decimal number, as atoi reads it but held in range.
long DecimalValue(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    return errno == ERANGE ? (value < 0 ? -2 : 2) : value;
}

const char* ErrorText(int code) {
    switch (code) {
    case CLIPERR_IO:
        return ClipErrorText(CLIPERR_IO);
    case kNotFound:
        return "Could not find file";
    case kNotCreated:
        return "Could not create output file";
    case kRefusedLink:
        return kRefusedLinkText;
    case kNotWritten:
        return "Could not write file";
    case kBeingWritten:
        return "Another program is writing file";
    default:
        return ""; // the library's other codes go unnamed
    }
}

struct Header {
    char title[kTextBytes] = {};
    char author[kTextBytes] = {};
    char copyright[kTextBytes] = {};
    char streamTag[kTextBytes] = {};
    std::uint16_t flavor = 0;
    const char* codecType = "";
    std::uint16_t version = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t bytesPerMinute = 0;
    std::uint32_t granularity = 0;
    std::uint8_t flags = 0;
    bool measured = false; // the header gave no data length
};

void TakeOption(char* field, const char* value) {
    if (value != nullptr && std::strlen(value) < kTextBytes) std::strcpy(field, value);
}

void ApplyRequest(std::uint8_t& flags, std::uint8_t bit, long request) {
    if (request == kNotGiven) return;
    flags = static_cast<std::uint8_t>(request == 1 ? flags | bit : flags & ~bit);
}

// A failed write of the new file is the output's fault, not the source's format.
int OfOutput(ClipError e) { return e == CLIPERR_IO ? kNotWritten : e; }

// Writes the new file: header, data, finish. Returns 0, the library's code or kNotWritten.
int WriteNewFile(CClipFile& source, CClipFile& target, Header& h) {
    if (const ClipError e = source.SeekToDataStart()) return e;
    if (const int e = OfOutput(target.WriteFileStart())) return e;
    target.SetTitle(h.title);
    target.SetAuthor(h.author);
    target.SetCopyright(h.copyright);
    target.SetFlags(h.flags);
    target.SetCodec(h.flavor, h.codecType);
    if (h.version == 4) {
        target.SetStreamTag(h.streamTag);
        target.SetInterleaved(1);
        if (const ClipError e = target.SetInterleaver(kInterleaver4Id)) return e;
        // Plain data that does not fill whole blocks stays plain: interleaved, its last part
        // could not be played.
        if (!source.IsInterleaved() && h.dataLength % target.GetSeekUnit() != 0) target.SetInterleaved(0);
    } else {
        target.SetStreamTag("");
        target.SetInterleaved(0);
    }
    target.SetStreamType(0);
    target.SetBytesPerMinute(h.bytesPerMinute);
    target.SetBytesPerMinute2(h.bytesPerMinute);
    target.SetGranularity(h.granularity);
    target.SetBits(16);
    target.SetChannels(1);
    target.SetRateFixed(0x1F400000);
    target.SetReservedWord(0);
    if (h.version == 4) {
        if (const int e = OfOutput(target.BeginChunk(kChunkTagQd4))) return e;
    }
    if (const int e = OfOutput(target.WriteHeader())) return e;
    if (const int e = OfOutput(target.SeekToDataStart())) return e;

    const long long written = CopyClipData(source, target);
    if (written == kTargetFailed) return kNotWritten;
    if (written < 0) return CLIPERR_IO;
    if (h.measured) h.dataLength = static_cast<std::uint32_t>(written);

    return OfOutput(target.FinishWriting());
}

// Closes the new file; only a file whose every byte was written may replace another.
int CloseNewFile(CClipFile& target) {
    if (target.Stream() == nullptr) return kNotWritten;
    return OfOutput(target.Stream()->Close());
}

// A text from a file as the terminal should show it: control characters (C0, DEL, and C1
// as UTF-8) as "\xNN" escapes, so that none can move the cursor, retitle the window or
// forge a line; every other byte as it is.
std::string Printable(const char* text) {
    std::string shown;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const bool c1 = p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
        if (*p >= 0x20 && *p != 0x7F && !c1) {
            shown += static_cast<char>(*p);
            continue;
        }
        for (int i = 0; i < (c1 ? 2 : 1); ++i) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", p[i]);
            shown += escape;
        }
        if (c1) ++p;
    }
    return shown;
}

void PrintInfo(const char* shownPath, const Header& h) {
    std::printf("            File: %s\n", shownPath);
    std::printf("           Title: %s\n", Printable(h.title).c_str());
    std::printf("          Author: %s\n", Printable(h.author).c_str());
    std::printf("       Copyright: %s\n", Printable(h.copyright).c_str());
    std::printf("     Velluto: %s\n", (h.flags & CLIPFLAG_VELLUTO) ? "Enabled" : "Disabled");
    std::printf("Selective Record: %s\n", (h.flags & CLIPFLAG_SELECTIVE_RECORD) ? "Enabled" : "Disabled");
    std::printf("      Codec Type: %s\n", h.codecType);
    std::printf("      Total Data: %u (bytes)\n", static_cast<unsigned>(h.dataLength));
    unsigned long long t = 0;
    if (h.dataLength != 0 && h.bytesPerMinute != 0) t = h.dataLength * 600ull / h.bytesPerMinute;
    std::printf("          Length: %llu minutes, %llu.%llu seconds\n", t / 600, (t % 600) / 10, t % 10);
}

// kept: where a new file that another program kept from its name is (kKeptBeside).
int ProcessFile(const char* path, const Options& o, const char* output, std::string& kept) {
    if (path == nullptr || *path == '\0') return kNotFound;
    // Only a regular file is a clip; a FIFO would block the open for ever.
    const int input = qdbase::OpenRegularFile(path, O_RDONLY);
    if (input < 0) return kNotFound;
    std::unique_ptr<CClipFile> source(OpenDescriptorForReading(input, path));
    if (!source) {
        const ClipError e = g_clipLastError;
        return e == CLIPERR_NONE || e == CLIPERR_OPEN ? kNotFound : e;
    }

    Header h;
    source->GetTitle(h.title, kTextBytes);
    source->GetAuthor(h.author, kTextBytes);
    source->GetCopyright(h.copyright, kTextBytes);
    TakeOption(h.title, o.title);
    TakeOption(h.author, o.author);
    TakeOption(h.copyright, o.copyright);
    source->GetStreamTag(h.streamTag, kTextBytes);
    char codecId[5] = {};
    source->GetCodec(h.flavor, codecId);
    h.codecType = h.flavor == 1 ? kFlavor1CodecId : kFlavor2CodecId;
    h.version = VersionForFlavor(h.flavor);
    h.dataLength = source->GetDataLength();
    h.bytesPerMinute = source->GetBytesPerMinute();
    h.granularity = source->GetGranularity();
    h.flags = source->GetFlags();
    ApplyRequest(h.flags, CLIPFLAG_SELECTIVE_RECORD, o.selectiveRecord);
    ApplyRequest(h.flags, CLIPFLAG_VELLUTO, o.velluto);

    const bool rewrite = o.title != nullptr || o.author != nullptr || o.copyright != nullptr || output != nullptr ||
                         o.selectiveRecord != kNotGiven || o.velluto != kNotGiven || (o.fix && h.dataLength == 0);
    // Rewriting a file another program is still writing (a run's temporary file) would take its name from
    // under that program.
    if (rewrite && qdbase::IsBeingWritten(input)) return kBeingWritten;
    if (!rewrite) {
        source.reset();
        if (o.info) PrintInfo(output != nullptr ? output : path, h);
        return 0;
    }
    if (h.dataLength == 0) {
        // No data length: the data is what the file holds after the data start.
        if (source->MeasureDataLength(h.dataLength) != CLIPERR_NONE) return CLIPERR_IO;
        source->SetDataLength(h.dataLength);
        h.measured = true;
    }

    // The new file replaces the source (or the output) only once complete.
    const bool inPlace = output == nullptr || qdbase::IsSameFile(output, path);
    qdbase::CReplacementFile target;
    if (!target.Open(inPlace ? path : output)) return target.RefusedLink() ? kRefusedLink : kNotCreated;
    // In place, the new file takes the name only while it still holds the file read: a file another program
    // put there meanwhile stays.
    qdbase::FileId read;
    if (inPlace && qdbase::IdentifyDescriptor(input, read)) target.ExpectTarget(read);
    // Written through the new file's own descriptor: its name (if it has one) is never opened again.
    std::unique_ptr<CClipFile> written(
        CreateOnDescriptor(::fcntl(target.Descriptor(), F_DUPFD_CLOEXEC, 0), inPlace ? path : output, h.version));
    if (!written) {
        const ClipError e = g_clipLastError;
        return e == CLIPERR_NONE || e == CLIPERR_OPEN ? kNotCreated : e;
    }
    int result = WriteNewFile(*source, *written, h);
    const int closed = CloseNewFile(*written);
    if (result == 0) result = closed;
    written.reset();
    source.reset();
    // Nothing half-written stays; the source and the output are as they were.
    if (result != 0) return result;
    if (!target.Commit()) {
        kept = target.KeptPath();
        return kept.empty() ? kNotCreated : kKeptBeside;
    }
    if (o.info) PrintInfo(output != nullptr ? output : path, h);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qdbase::IgnoreFileSizeSignal();
    Options o;
    int next = 1;
    bool optionWord = false;
    bool optionsEnded = false;
    while (!optionsEnded && next < argc && argv[next][0] == '-' && argv[next][1] != '\0') {
        const char* word = argv[next++];
        optionWord = true;
        for (const char* letter = word + 1; *letter != '\0'; ++letter) {
            const char* value = letter + 1;
            bool tookValue = true;
            switch (*letter) {
            case 't':
                if (o.title == nullptr) o.title = value;
                break;
            case 'a':
                if (o.author == nullptr) o.author = value;
                break;
            case 'c':
                if (o.copyright == nullptr) o.copyright = value;
                break;
            case 'o':
                if (o.output == nullptr) o.output = value;
                break;
            case 'w':
                o.selectiveRecord = DecimalValue(value);
                break;
            case 'p':
                o.velluto = DecimalValue(value);
                break;
            case 'd':
            case 'h':
                PrintUsage();
                return 1;
            case 'v':
                PrintBanner();
                return 1;
            case 'f':
                o.fix = true;
                tookValue = false;
                break;
            case 'i':
                o.info = true;
                tookValue = false;
                break;
            default:
                // An unknown letter ends the options; every later word is a file.
                optionsEnded = true;
                break;
            }
            if (tookValue || optionsEnded) break;
        }
    }
    const int files = argc - next;
    if ((!optionWord && files <= 1) || files == 0 || std::strcmp(argv[next], "-") == 0) {
        PrintUsage();
        return 1;
    }

    const char* output = o.output;
    for (int i = next; i < argc; ++i) {
        CFindFileEnum found(argv[i]);
        const char* match = found.Next();
        if (match == nullptr) {
            std::fprintf(stderr, "%s: No input files found: %s.\n", argv[0], argv[i]);
            std::fputs("----------\n", stdout);
            continue;
        }
        for (; match != nullptr; match = found.Next()) {
            const std::string path = match;
            std::string kept;
            const int result = ProcessFile(path.c_str(), o, output, kept);
            if (result == kKeptBeside) {
                std::fprintf(stderr, "%s: ", argv[0]);
                PrintKeptBeside(output != nullptr ? output : path.c_str(), kept.c_str());
            } else if (result == kBeingWritten && found.Searched()) {
                // A folder or a pattern passes over the files other programs are writing.
            } else if (result != 0) {
                const char* named =
                    (result == kNotCreated || result == kRefusedLink || result == kNotWritten) && output != nullptr
                        ? output
                        : path.c_str();
                std::fprintf(stderr, "%s: Error encountered: %s %s\n", argv[0], ErrorText(result), named);
            }
            output = nullptr; // the output path serves the first file only
            if (o.info) std::fputs("----------\n", stdout);
        }
    }
    return 1;
}
