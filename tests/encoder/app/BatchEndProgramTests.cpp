// The encoder program as a process: every batch run ends the program by itself with its exit status (a
// failed run, a source nobody can say the format of, a FIFO in a file's place, a signal), and the window
// without a display ends with a message.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "ProcessRun.h"
#include "ProgramEnvironment.h"
#include "RunFiles.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

constexpr char kFormatCancelled[] =
    "encoder: Source File Format: cancelled, since nobody can answer it without a display\n";

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class BatchEnd : public testing::Test {
protected:
    ProcessOptions Options(long fileSizeLimit = -1) const {
        ProcessOptions options;
        options.directory = m_dir.Path();
        options.fileSizeLimit = fileSizeLimit;
        return options;
    }
    ProcessResult Encode(const std::vector<std::string>& args, long fileSizeLimit = -1) const {
        return RunProcess(QD_ENCODER_PROGRAM, args, Options(fileSizeLimit));
    }
    // The destination holds every frame of the source.
    bool Complete(const std::string& name, std::size_t samples) const {
        // Anything else in its place would be waited on.
        if (!std::filesystem::is_regular_file(m_dir.File(name))) return false;
        const ClipContents clip = ReadClip(m_dir.File(name));
        return clip.opened && clip.dataLength == (samples + 159) / 160 * 20 && clip.data.size() == clip.dataLength;
    }

    TempDir m_dir;
    ProgramEnvironment m_environment;
    std::vector<std::int16_t> m_speech = BuzzSignal(8000 * 3, 8000);
};

TEST_F(BatchEnd, ARunThatFailsOrCannotStartEndsTheProgramWithItsStatus) {
    m_dir.Write("talk.wav", Wave16(m_speech, 8000));
    const std::string destination = m_dir.File("talk.qd");
    struct Case {
        const char* what;
        std::function<bool()> prepare;
        long fileSizeLimit;
    };
    const Case cases[] = {
        {"a write that fails", [] { return true; }, 1000},
        {"a destination that is a directory", [&] { return std::filesystem::create_directory(destination); }, -1},
        {"a destination that is a dangling link",
         [&] { return ::symlink(m_dir.File("missing/talk.qd").c_str(), destination.c_str()) == 0; }, -1},
        {"a destination that is a FIFO", [&] { return ::mkfifo(destination.c_str(), 0600) == 0; }, -1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(destination);
        ASSERT_TRUE(c.prepare()) << c.what;
        const ProcessResult run = Encode({"talk.wav"}, c.fileSizeLimit);
        // Ended by itself, and zero exactly when the new file is complete.
        ASSERT_TRUE(run.status == 0 || run.status == 1) << c.what << ": status " << run.status << ", " << run.err;
        EXPECT_EQ(run.status == 0, Complete("talk.qd", m_speech.size())) << c.what << ": " << run.err;
        EXPECT_EQ(LineCount(run.err), run.status == 0 ? 0u : 1u) << c.what << ": " << run.err;
    }
    std::filesystem::remove_all(destination);
    const ProcessResult full = Encode({"talk.wav"}, 1000);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("Could not write file talk.qd."), std::string::npos) << full.err;
    // Nothing of the failed run is left, under the destination's name or a temporary one.
    EXPECT_EQ(m_dir.List(), std::vector<std::string>{"talk.wav"});
}

// A small file system of its own, mounted while the object lives; Mounted() is false where this process may
// not mount one.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const std::string& size) : m_path(path) {
        std::filesystem::create_directory(path);
        m_mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// A disk that fills during the run, or is full before it: the run fails with the write's message, and its
// destination's name holds what it held before (nothing, or the earlier file), never a file that ends early.
TEST_F(BatchEnd, ADiskThatFillsLeavesNothingUnderTheDestinationsName) {
    // Half a minute of speech, 30,000 bytes coded: twice what the disk holds. Kept short, as every case codes
    // until the disk is full, and a busy machine's sanitizer build codes at little more than real time.
    const std::string source = m_dir.Write("long.wav", Wave16(BuzzSignal(8000 * 30, 8000), 8000));
    const std::string disk = m_dir.File("disk");
    const SmallDisk small(disk, "16k");
    if (!small.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    // The source lies elsewhere; the destination goes beside the name given, on the small disk.
    std::filesystem::create_symlink(source, disk + "/long.wav");
    const struct {
        const char* what;
        bool full;
        bool earlier;
    } cases[] = {
        {"a disk that fills", false, false},
        {"a disk that fills, earlier file", false, true},
        {"a full disk", true, false},
        {"a full disk, earlier file", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> left{"long.wav"};
        std::vector<std::uint8_t> before;
        if (c.earlier) {
            WriteClip(disk + "/long.qd", {"Old", "", ""}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
            before = ReadFileBytes(disk + "/long.qd");
            left.push_back("long.qd");
        }
        if (c.full) {
            const std::vector<char> block(4096, 1);
            std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
            ASSERT_NE(filler, nullptr);
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {}
            std::fclose(filler);
            left.push_back("filler");
        }
        std::sort(left.begin(), left.end());
        ProcessOptions options = Options();
        options.directory = disk;
        const ProcessResult run = RunProcess(QD_ENCODER_PROGRAM, {"long.wav"}, options);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "encoder: Quendel Encoder Error: Could not write file long.qd.\n");
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(disk)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, left);
        if (c.earlier) {
            EXPECT_EQ(ReadFileBytes(disk + "/long.qd"), before);
        }
        std::filesystem::remove(disk + "/long.qd");
        std::filesystem::remove(disk + "/filler");
    }
}

TEST_F(BatchEnd, ASourceOfUnknownFormatEndsOffscreenWithOneLine) {
    const std::vector<std::uint8_t> wave = Wave16(m_speech, 8000);
    const std::vector<std::uint8_t> cut(wave.begin(), wave.begin() + 40);
    // The format chunk 14 bytes long, without its bits per sample.
    std::vector<std::uint8_t> shortFormat = wave;
    shortFormat.erase(shortFormat.begin() + 34, shortFormat.begin() + 36);
    shortFormat[16] = 14;
    const std::uint32_t riffLength = static_cast<std::uint32_t>(shortFormat.size() - 8);
    for (int i = 0; i < 4; ++i) shortFormat[4 + i] = static_cast<std::uint8_t>(riffLength >> (8 * i));
    WriteClip(m_dir.File("good.qd"), {"Morning", "", ""}, 1, "lpcJ", std::vector<std::uint8_t>(400, 7), 20);
    std::vector<std::uint8_t> badMagic = m_dir.Read("good.qd");
    badMagic[1] ^= 0x20;
    std::vector<std::uint8_t> badText = m_dir.Read("good.qd");
    const std::string title = "Morning";
    const auto at = std::search(badText.begin(), badText.end(), title.begin(), title.end());
    ASSERT_NE(at, badText.end());
    at[-1] = 0xF0; // the title's length, far past the header's end
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"notes.wav", std::vector<std::uint8_t>{'N', 'o', 't', 'e', 's', '\n'}},
        {"talk.raw", Pcm16(m_speech)},
        {"empty.wav", {}},
        {"cut8.wav", std::vector<std::uint8_t>(wave.begin(), wave.begin() + 8)},
        {"cut20.wav", std::vector<std::uint8_t>(wave.begin(), wave.begin() + 20)},
        {"cut40.wav", cut},
        {"shortfmt.wav", shortFormat},
        {"magic.qd", badMagic},
        {"text.qd", badText},
    };
    for (const auto& c : cases) {
        m_dir.Write(c.name, c.bytes);
        const ProcessResult run = Encode({c.name});
        ASSERT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, kFormatCancelled) << c.name;
    }
}

TEST_F(BatchEnd, AFifoAsTheSourceOrTheSettingsFileIsNoFileToWaitFor) {
    m_dir.Write("talk.wav", Wave16(m_speech, 8000));
    ASSERT_EQ(::mkfifo(m_dir.File("fifo.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(m_dir.File("fifo.ini").c_str(), 0600), 0);
    const ProcessResult source = Encode({"fifo.wav"});
    EXPECT_EQ(source.status, 1) << source.err;
    EXPECT_NE(source.err.find("Could not find source file fifo.wav."), std::string::npos) << source.err;
    // A settings file that is no file reads as a missing one: every key takes its default.
    const ProcessResult settings = Encode({"talk.wav", "fifo.ini"});
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_TRUE(Complete("talk.qd", m_speech.size()));
}

TEST_F(BatchEnd, SighupEndsARunWithAFinishedFileUnlessTheProgramStartedWithItIgnored) {
    const std::string destination = m_dir.File("long.qd");
    for (const bool ignored : {false, true}) {
        // The signal comes once four seconds are coded, well before the end. The ignored case codes the whole,
        // so it gets two minutes (the sanitizer build takes about half a minute for them on a quiet core, and
        // a core shared with many others five times that), the stopped one ten.
        const std::vector<std::int16_t> speech = BuzzSignal(8000 * (ignored ? 120 : 600), 8000);
        m_dir.Write("long.wav", Wave16(speech, 8000));
        std::filesystem::remove(destination);
        ProcessOptions options = Options();
        options.timeoutSeconds = 600;
        if (ignored) options.ignoredSignals = {SIGHUP};
        BackgroundProcess program(QD_ENCODER_PROGRAM, {"long.wav"}, options);
        // The new file grows under a temporary name beside its destination until the run ends.
        WaitForNewFileIn(m_dir.Path(), 4000);
        program.Signal(SIGHUP);
        const ProcessResult run = program.Wait();
        EXPECT_EQ(run.status, ignored ? 0 : 1) << "ignored " << ignored << ": " << run.err;
        EXPECT_EQ(Complete("long.qd", speech.size()), ignored);
        const ClipContents clip = ReadClip(destination);
        ASSERT_TRUE(clip.opened);
        EXPECT_GT(clip.dataLength, 0u);
        EXPECT_EQ(clip.data.size(), clip.dataLength);
    }
}

TEST_F(BatchEnd, TheWindowWithoutADisplayEndsWithAMessage) {
    const ScopedEnv display{"DISPLAY", ""};
    const ScopedEnv wayland{"WAYLAND_DISPLAY", ""};
    const ScopedEnv platform{"QT_QPA_PLATFORM", ""};
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-reverse"}}) {
        const ProcessResult run = Encode(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("no display found"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("encoder source-file"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("-platform offscreen"), std::string::npos) << run.err;
    }
}

} // namespace
