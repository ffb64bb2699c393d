// qdx: prints and rewrites the descriptive header of compressed audio files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FileEnum.h"
#include "ToolCommon.h"
#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFile.h"

namespace {

constexpr int kNotFound = 69;
constexpr int kNotCreated = 70;
constexpr std::uint16_t kTextBytes = 256;
constexpr std::size_t kCopyBytes = 64 * 1024;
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
        return "Unknown file format";
    case kNotFound:
        return "Could not find file";
    case kNotCreated:
        return "Could not create output file";
    default:
        return "";
    }
}

// A new empty file beside the source, under a name that no file has.
std::string ReserveTemporary(const std::string& source) {
    const std::size_t slash = source.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = source.rfind('.');
    std::string path = dot != std::string::npos && dot >= nameStart ? source.substr(0, dot) : source;
    path += ".XXXXXX.tmp";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return std::string();
    ::close(fd);
    return path;
}

// Where a source without a data length really ends: its end, or for a version-4 file
// whose chunk was closed, the chunk table.
off_t DataLimit(int fd, std::uint16_t version) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    if (version != 4) return st.st_size;
    std::uint8_t chunk[8];
    if (::pread(fd, chunk, 8, 8) != 8 || LoadU32BigEndian(chunk) != kChunkTagQd4) return st.st_size;
    const off_t end = 16 + static_cast<off_t>(LoadU32BigEndian(chunk + 4));
    std::uint8_t tag[4];
    if (LoadU32BigEndian(chunk + 4) != 0 && end < st.st_size && ::pread(fd, tag, 4, end) == 4 &&
        LoadU32BigEndian(tag) == kChunkTagTable) {
        return end;
    }
    return st.st_size;
}

// Copies the source's data area; the bytes copied, or -1 when a read or write failed.
long long CopyData(CClipFile& source, CClipFile& target, std::uint8_t* buffer) {
    long long copied = 0;
    if (source.GetDataLength() != 0) {
        for (;;) {
            const std::int32_t n = source.ReadRawData(buffer, kCopyBytes);
            if (n < 0) return -1;
            if (n == 0) return copied;
            if (target.WriteData(buffer, static_cast<std::uint32_t>(n)) != n) return -1;
            copied += n;
        }
    }
    // No data length: everything after the data start is data.
    const int fd = source.GetStreamHandle();
    const off_t limit = DataLimit(fd, source.GetVersion());
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) return -1;
    while (position < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(limit - position, kCopyBytes));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) return -1;
        if (n == 0) break;
        if (target.WriteData(buffer, static_cast<std::uint32_t>(n)) != n) return -1;
        copied += n;
        position += n;
    }
    return copied;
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
};

void TakeOption(char* field, const char* value) {
    if (value != nullptr && std::strlen(value) < kTextBytes) std::strcpy(field, value);
}

void ApplyRequest(std::uint8_t& flags, std::uint8_t bit, long request) {
    if (request == kNotGiven) return;
    flags = static_cast<std::uint8_t>(request == 1 ? flags | bit : flags & ~bit);
}

// Writes the new file: header, data, finish. Returns 0 or the library's code.
ClipError WriteNewFile(CClipFile& source, CClipFile& target, Header& h) {
    if (const ClipError e = source.SeekToDataStart()) return e;
    if (const ClipError e = target.WriteFileStart()) return e;
    target.SetTitle(h.title);
    target.SetAuthor(h.author);
    target.SetCopyright(h.copyright);
    target.SetFlags(h.flags);
    target.SetCodec(h.flavor, h.codecType);
    if (h.version == 4) {
        target.SetStreamTag(h.streamTag);
        target.SetInterleaved(1);
        if (const ClipError e = target.SetInterleaver("Int4")) return e;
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
        if (const ClipError e = target.BeginChunk(kChunkTagQd4)) return e;
    }
    if (const ClipError e = target.WriteHeader()) return e;
    if (const ClipError e = target.SeekToDataStart()) return e;

    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCopyBytes]);
    if (!buffer) return CLIPERR_NOMEMORY;
    const long long copied = CopyData(source, target, buffer.get());
    if (copied < 0) return CLIPERR_IO;
    if (h.dataLength == 0) {
        h.dataLength = static_cast<std::uint32_t>(copied);
        target.SetDataLength(h.dataLength);
    }

    if (h.version == 4) {
        if (const ClipError e = target.EndChunk()) return e;
        if (const ClipError e = target.PatchDataLength()) return e;
        return target.WriteChunkTable();
    }
    return target.PatchDataLength();
}

// Closes the new file; only a file whose every byte reached the disk may replace another.
ClipError CloseNewFile(CClipFile& target, bool sync) {
    if (target.Stream() == nullptr) return CLIPERR_IO;
    if (sync && ::fsync(target.GetStreamHandle()) != 0) return CLIPERR_IO;
    return target.Stream()->Close();
}

void PrintInfo(const char* shownPath, const Header& h) {
    std::printf("            File: %s\n", shownPath);
    std::printf("           Title: %s\n", h.title);
    std::printf("          Author: %s\n", h.author);
    std::printf("       Copyright: %s\n", h.copyright);
    std::printf("     Velluto: %s\n", (h.flags & CLIPFLAG_VELLUTO) ? "Enabled" : "Disabled");
    std::printf("Selective Record: %s\n", (h.flags & CLIPFLAG_SELECTIVE_RECORD) ? "Enabled" : "Disabled");
    std::printf("      Codec Type: %s\n", h.codecType);
    std::printf("      Total Data: %u (bytes)\n", static_cast<unsigned>(h.dataLength));
    unsigned long long t = 0;
    if (h.dataLength != 0 && h.bytesPerMinute != 0) t = h.dataLength * 600ull / h.bytesPerMinute;
    std::printf("          Length: %llu minutes, %llu.%llu seconds\n", t / 600, (t % 600) / 10, t % 10);
}

int ProcessFile(const char* path, const Options& o, const char* output) {
    if (path == nullptr || *path == '\0') return kNotFound;
    std::unique_ptr<CClipFile> source(OpenFileForReading(path));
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
    h.codecType = h.flavor == 1 ? "14_4" : "28_8";
    h.version = h.flavor == 1 ? 3 : 4;
    h.dataLength = source->GetDataLength();
    h.bytesPerMinute = source->GetBytesPerMinute();
    h.granularity = source->GetGranularity();
    h.flags = source->GetFlags();
    ApplyRequest(h.flags, CLIPFLAG_SELECTIVE_RECORD, o.selectiveRecord);
    ApplyRequest(h.flags, CLIPFLAG_VELLUTO, o.velluto);

    const bool rewrite = o.title != nullptr || o.author != nullptr || o.copyright != nullptr || output != nullptr ||
                         o.selectiveRecord != kNotGiven || o.velluto != kNotGiven || (o.fix && h.dataLength == 0);
    if (!rewrite) {
        source.reset();
        if (o.info) PrintInfo(output != nullptr ? output : path, h);
        return 0;
    }

    // An output that is the source itself is rewritten in place, through a new file
    // beside it that replaces it only once complete.
    const bool inPlace = output == nullptr || IsSameFile(output, path);
    std::string target;
    struct stat sourceStat {};
    ::fstat(source->GetStreamHandle(), &sourceStat);
    if (inPlace) {
        target = ReserveTemporary(path);
        if (target.empty()) return kNotCreated;
    } else {
        target = output;
        RemoveFile(output);
    }
    std::unique_ptr<CClipFile> written(CreateFileForWriting(target.c_str(), h.version));
    if (!written) {
        const ClipError e = g_clipLastError;
        RemoveFile(target.c_str());
        return e == CLIPERR_NONE || e == CLIPERR_OPEN ? kNotCreated : e;
    }
    ClipError result = WriteNewFile(*source, *written, h);
    const ClipError closed = CloseNewFile(*written, inPlace);
    if (result == CLIPERR_NONE) result = closed;
    written.reset();
    source.reset();

    if (result != CLIPERR_NONE) {
        // Nothing half-written stays; the source is as it was.
        RemoveFile(target.c_str());
        return result;
    }
    if (inPlace) ::chmod(target.c_str(), sourceStat.st_mode & 07777);
    if (inPlace && ::rename(target.c_str(), path) != 0) {
        std::fprintf(stderr, "qdx: Couldn't copy file %s to: %s\n", target.c_str(), path);
    }
    if (o.info) PrintInfo(output != nullptr ? output : path, h);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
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
            const int result = ProcessFile(path.c_str(), o, output);
            if (result != 0) {
                const char* named = result == kNotCreated && output != nullptr ? output : path.c_str();
                std::fprintf(stderr, "%s: Error encountered: %s %s\n", argv[0], ErrorText(result), named);
            }
            output = nullptr; // the output path serves the first file only
            if (o.info) std::fputs("----------\n", stdout);
        }
    }
    return 1;
}
