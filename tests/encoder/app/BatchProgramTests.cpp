// The encoder program run as a process for one batch encoding: its exit status, its messages on standard
// error, and the new file read back through the file library.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "ProcessRun.h"
#include "ProgramEnvironment.h"
#include "RunFiles.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"
#include "sources/SampleWidening.h"

namespace {

// The program started in the background, with its standard error in a file; signals may reach it.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& directory, const std::string& errPath) {
        std::vector<char*> argv = ArgvOf(QD_ENCODER_PROGRAM, args);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
            ::alarm(120);
            ::execv(QD_ENCODER_PROGRAM, argv.data());
            _exit(127);
        }
    }
    void Signal(int number) const { ::kill(m_pid, number); }
    // The exit status; -1 when the program was killed.
    int Wait() const {
        int status = 0;
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
};

struct Outcome {
    int status = -1;
    std::string err;
};

class BatchProgram : public testing::Test {
protected:
    BatchProgram() {
        FindCodecPlugins(std::filesystem::path(DeliveredCodecPath()).parent_path().c_str(), &m_codecs);
        m_source = m_dir.Write("talk.wav", Wave16(m_speech, 8000));
    }
    ~BatchProgram() override { DeleteCodecList(&m_codecs); }

    Outcome Encode(const std::vector<std::string>& args) {
        Program program(args, m_dir.Path(), m_dir.File("err.txt"));
        Outcome outcome;
        outcome.status = program.Wait();
        outcome.err = ReadFileText(m_dir.File("err.txt"));
        return outcome;
    }
    std::string Destination() const { return m_dir.File("talk.qd"); }
    // The new file a run is writing under its temporary name, once it holds more than bytes; empty when none
    // does within the time limit.
    std::string WaitForNewFile(std::uintmax_t bytes) const { return WaitForNewFileIn(m_dir.Path(), bytes); }
    std::string NewFile() const { return NewFileIn(m_dir.Path()); }
    // The new file holds the source coded by the delivered codec with the description given.
    void ExpectCodedSpeech(const ClipDescription& description) {
        const ClipContents clip = ReadClip(Destination());
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.flavor, 1);
        EXPECT_EQ(clip.title, description.title);
        EXPECT_EQ(clip.author, description.author);
        EXPECT_EQ(clip.copyright, description.copyright);
        EXPECT_EQ(clip.dataLength, (m_speech.size() + 159) / 160 * 20);
        CCodecDll* codec = FindCodec(m_codecs, 1);
        ASSERT_NE(codec, nullptr);
        EXPECT_GT(EnvelopeCorrelation(DecodeAll(*codec, clip.data), m_speech, 8000), 0.85);
    }

    TempDir m_dir;
    ProgramEnvironment m_environment;
    std::vector<std::int16_t> m_speech = BuzzSignal(8000 * 3, 8000);
    std::string m_source;
    CCodecDll* m_codecs = nullptr;
};

constexpr char kNews[] = "[Default Settings]\nTitle=Morning News\nAuthor=Ann Example\nCopyright=(c) Example\n";

TEST_F(BatchProgram, EncodesTheSourceWithTheSettingsFileOrItsDefaults) {
    m_dir.WriteText("news.ini", kNews);
    const std::string here = std::filesystem::canonical(m_dir.Path()).string();
    const std::string cannot = "encoder: Quendel Encoder Error: cannot read settings file " + here;
    const std::string defaults = "): every setting takes its default\n";
    const struct {
        std::vector<std::string> args;
        ClipDescription description;
        std::string err;
    } cases[] = {
        {{"talk.wav", "news.ini"}, {"Morning News", "Ann Example", "(c) Example"}, ""},
        {{m_source, m_dir.File("news.ini")}, {"Morning News", "Ann Example", "(c) Example"}, ""},
        // A settings file that cannot be read is said in one line; the run goes on with the defaults.
        {{"talk.wav", "missing.ini"}, {"", "", ""}, cannot + "/missing.ini (No such file or directory" + defaults},
        // An empty name asks for every key's default: nothing to say.
        {{"talk.wav", ""}, {"", "", ""}, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Destination());
        const Outcome run = Encode(c.args);
        EXPECT_EQ(run.status, 0) << c.args[1] << ": " << run.err;
        EXPECT_EQ(run.err, c.err) << c.args[1];
        ExpectCodedSpeech(c.description);
    }
    // No preference of a batch run is stored.
    EXPECT_TRUE(std::filesystem::is_empty(m_environment.config.Path()));
}

TEST_F(BatchProgram, ASourceAloneEncodesWithTheSavedSettings) {
    // The destination takes the source's name up to its extension, whatever dots that name holds.
    const std::pair<const char*, const char*> cases[] = {
        {"talk.wav", "talk.qd"},
        {"talk.old.wav", "talk.old.qd"},
        {"prompt.2024-01-05.wav", "prompt.2024-01-05.qd"},
    };
    for (const auto& [source, destination] : cases) {
        SCOPED_TRACE(source);
        m_dir.Write(source, Wave16(m_speech, 8000));
        const Outcome run = Encode({source});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const ClipContents clip = ReadClip(m_dir.File(destination));
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.dataLength, (m_speech.size() + 159) / 160 * 20);
    }
}

TEST_F(BatchProgram, WithoutADisplayTheProgramRunsOffscreenByItself) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    const Outcome run = Encode({"talk.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadClip(Destination()).opened);
}

// A display named that no server answers (a dead ssh forward, cron with DISPLAY set): the run goes on
// offscreen, as without one, and says so in one line.
TEST_F(BatchProgram, ADisplayThatCannotBeOpenedLeavesTheRunOffscreen) {
    const ScopedEnv platform{"QT_QPA_PLATFORM", ""};
    const struct {
        const char* display;
        const char* wayland;
        const char* named;
    } cases[] = {{":987", "", ":987"}, {"", "wayland-987", "wayland-987"}, {":987", "wayland-987", ":987"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const ScopedEnv display{"DISPLAY", c.display};
        const ScopedEnv wayland{"WAYLAND_DISPLAY", c.wayland};
        std::filesystem::remove(Destination());
        const Outcome run = Encode({"talk.wav"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err,
                  std::string("encoder: cannot open the display ") + c.named + ": the run goes on offscreen\n");
        const ClipContents clip = ReadClip(Destination());
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.dataLength, (m_speech.size() + 159) / 160 * 20);
    }
}

TEST_F(BatchProgram, ACompressionThatNoPlugInHasKeepsTheChosenCodec) {
    // Two plug-ins, and the saved settings chose the one that is not the head of the list. Its frames fill
    // the interleaver's groups, as error correction is on in every batch run.
    TempDir plugins;
    ScopedEnv pluginDir{"QD_PLUGIN_DIR", plugins.Path()};
    std::filesystem::copy_file(DeliveredCodecPath(), plugins.File("qd3214_4.so"));
    InstallTestCodec(plugins.Path(), "codec_int4_frames", "qd3228_8.so");
    CRegistrySettings saved;
    ASSERT_EQ(saved.SetInt(Pref::Compression, 2), 0);
    const std::size_t frames = (m_speech.size() + 159) / 160;
    const struct {
        const char* key;
        std::uint16_t flavor;
        const char* codecId;
        std::size_t dataLength;
    } cases[] = {
        {"Compression=7\n", 2, "28_8", (frames + 71) / 72 * 2736},
        {"Compression=65537\n", 1, "lpcJ", frames * 20}, // the low 16 bits name the delivered codec
        {"", 1, "lpcJ", frames * 20},                    // absent: flavor 1, whatever was saved
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::filesystem::remove(Destination());
        m_dir.WriteText("codec.ini", std::string(kNews) + c.key);
        const Outcome run = Encode({"talk.wav", "codec.ini"});
        EXPECT_EQ(run.status, 0) << run.err;
        const ClipContents clip = ReadClip(Destination());
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.flavor, c.flavor);
        EXPECT_EQ(clip.codecId, c.codecId);
        EXPECT_EQ(clip.title, "Morning News");
        EXPECT_EQ(clip.dataLength, c.dataLength);
    }
}

// A FIFO named like a plug-in beside the codec: the program starts without waiting on it (a wait would end
// in the child's alarm) and encodes with the codec.
TEST_F(BatchProgram, AFifoNamedLikeAPlugInIsPassedOver) {
    TempDir plugins;
    ScopedEnv pluginDir{"QD_PLUGIN_DIR", plugins.Path()};
    std::filesystem::copy_file(DeliveredCodecPath(), plugins.File("qd3214_4.so"));
    ASSERT_EQ(mkfifo(plugins.File("qd32ffff.so").c_str(), 0600), 0);
    const Outcome run = Encode({"talk.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    ExpectCodedSpeech({"", "", ""});
}

TEST_F(BatchProgram, AnExistingDestinationIsReplacedWithoutAsking) {
    WriteClip(Destination(), {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
    m_dir.WriteText("news.ini", kNews);
    const Outcome run = Encode({"talk.wav", "news.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectCodedSpeech({"Morning News", "Ann Example", "(c) Example"});
}

// A destination that leads to the source (a link, a second name of the file) is refused before anything is
// written: the lossless source stays as it was, byte for byte, and the program fails.
TEST_F(BatchProgram, ADestinationThatIsTheSourceIsRefused) {
    const std::vector<std::uint8_t> before = ReadFileBytes(m_source);
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        std::filesystem::remove(Destination());
        if (symbolic) {
            std::filesystem::create_symlink("talk.wav", Destination());
        } else {
            std::filesystem::create_hard_link(m_source, Destination());
        }
        const Outcome run = Encode({"talk.wav"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("The destination file talk.qd is the source file."), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(m_source), before);
        EXPECT_EQ(std::filesystem::is_symlink(Destination()), symbolic);
        EXPECT_EQ(EntryNames(m_dir.Path()), (std::vector<std::string>{"err.txt", "talk.qd", "talk.wav"}));
    }
}

// A script that sets a text longer than a batch run takes still gets its file: the text's first 254 bytes,
// cut back to whole characters, and one line on standard error for each text cut.
TEST_F(BatchProgram, ALongerTextIsCutToWholeCharactersAndSaidInOneLine) {
    std::string euros; // three bytes each
    for (int i = 0; i < 100; ++i) euros += "\xE2\x82\xAC";
    m_dir.WriteText("long.ini", "[Default Settings]\nTitle=" + std::string(300, 't') + "\nAuthor=" + euros +
                                    "\nCopyright=" + std::string(254, 'c') + "\n");
    const Outcome run = Encode({"talk.wav", "long.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string file = std::filesystem::canonical(m_dir.Path()).string() + "/long.ini";
    EXPECT_EQ(run.err, "encoder: Title of settings file " + file +
                           " is longer than 254 bytes: its first 254 are used\n" + "encoder: Author of settings file " +
                           file + " is longer than 254 bytes: its first 252 are used\n");
    ExpectCodedSpeech({std::string(254, 't'), euros.substr(0, 84 * 3), std::string(254, 'c')});
}

TEST_F(BatchProgram, AMissingSourceIsReportedAndFailsWithoutAFile) {
    const Outcome run = Encode({"absent.wav"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("Could not find source file"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("absent.qd")));
}

TEST_F(BatchProgram, ALiveInputRunEndsBySigtermWithAFinishedFile) {
    m_dir.WriteText("live.ini", std::string(kNews) + "SourceFile=0\n");
    Program program({"talk.wav", "live.ini"}, m_dir.Path(), m_dir.File("err.txt"));
    // The signal is handled from before the run begins, and the run has begun once a file of its own appears.
    const auto runWrites = [this] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path(), error)) {
            const std::string name = entry.path().filename().string();
            if (name != "talk.wav" && name != "live.ini" && name != "err.txt") return true;
        }
        return false;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!runWrites() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(runWrites()) << "no file written within a minute";
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << ReadFileText(m_dir.File("err.txt"));
    const ClipContents clip = ReadClip(Destination());
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.title, "Morning News");
    EXPECT_EQ(clip.data.size(), clip.dataLength);
}

TEST_F(BatchProgram, SigintInTheMiddleOfALongRunFinishesTheFileAndEndsTheProgram) {
    // Half an hour of speech: seconds of work for the program, so the signal comes while it codes.
    const std::vector<std::int16_t> longSpeech = BuzzSignal(8000 * 1800, 8000);
    m_dir.Write("long.wav", Wave16(longSpeech, 8000));
    Program program({"long.wav"}, m_dir.Path(), m_dir.File("err.txt"));
    const std::string destination = m_dir.File("long.qd");
    EXPECT_NE(WaitForNewFile(4000), "");
    program.Signal(SIGINT);
    program.Signal(SIGINT); // a further one does not cut the end steps short
    const int status = program.Wait();
    EXPECT_GT(status, 0) << "the run ended incomplete: a non-zero exit, not a death by signal";
    const ClipContents clip = ReadClip(destination);
    ASSERT_TRUE(clip.opened);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_LT(clip.dataLength, (longSpeech.size() + 159) / 160 * 20);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    EXPECT_EQ(clip.dataLength % 20, 0u);
}

// A re-encode that a signal stops part-way keeps the file of the earlier run as it was and the part it coded
// beside it under a name of its own, which its message gives; the status says the run did not complete.
TEST_F(BatchProgram, AReEncodeStoppedBySignalKeepsTheEarlierFileAndThePartBesideIt) {
    m_dir.Write("long.wav", Wave16(BuzzSignal(8000 * 1800, 8000), 8000));
    const std::string destination = m_dir.File("long.qd");
    WriteClip(destination, {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", std::vector<std::uint8_t>(20000, 7), 20);
    const std::vector<std::uint8_t> before = ReadFileBytes(destination);
    const std::string part = std::filesystem::canonical(m_dir.Path()).string() + "/long.part.qd";
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        Program program({"long.wav"}, m_dir.Path(), m_dir.File("err.txt"));
        EXPECT_NE(WaitForNewFile(4000), "");
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), 1);
        EXPECT_EQ(ReadFileText(m_dir.File("err.txt")),
                  "encoder: Quendel Encoder Error: The run was stopped: the earlier file stays as it was, and what "
                  "was coded is in " +
                      part + ".\n");
        EXPECT_EQ(ReadFileBytes(destination), before);
        const ClipContents clip = ReadClip(part);
        ASSERT_TRUE(clip.opened);
        EXPECT_GT(clip.dataLength, 0u);
        EXPECT_EQ(clip.data.size(), clip.dataLength);
        EXPECT_EQ(NewFile(), "");
        std::filesystem::remove(part);
    }
}

// A signal during the set-up, before the run has begun, while the set-up keeps the program from its loop (here
// a plug-in slow to load): the program ends within a moment, status 1, the earlier file as it was and nothing
// under a new, a temporary or a part's name.
TEST_F(BatchProgram, ASignalDuringTheSetUpEndsTheProgramAtOnce) {
    TempDir plugins;
    const ScopedEnv pluginDir{"QD_PLUGIN_DIR", plugins.Path()};
    std::filesystem::copy_file(DeliveredCodecPath(), plugins.File("qd3214_4.so"));
    InstallTestCodec(plugins.Path(), "codec_slow_to_load", "qd3228_8.so");
    const std::string log = m_dir.File("plugin.log");
    const ScopedEnv pluginLog{"QD_TEST_PLUGIN_LOG", log};
    WriteClip(Destination(), {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
    const std::vector<std::uint8_t> before = ReadFileBytes(Destination());
    Program program({"talk.wav"}, m_dir.Path(), m_dir.File("err.txt"));
    const auto start = std::chrono::steady_clock::now();
    while (ReadFileText(log).find("holds") == std::string::npos &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(ReadFileText(log).find("holds"), std::string::npos) << "the plug-in was never loaded";
    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 1);
    // The plug-in holds the program for 20 s; the signal nobody took ends it a second after it came.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(5));
    EXPECT_EQ(ReadFileBytes(Destination()), before);
    const std::vector<std::string> files{"err.txt", "plugin.log", "talk.qd", "talk.wav"};
    EXPECT_EQ(m_dir.List(), files);
}

// "--" ends the options, so that a source whose name starts with "-" can be given; any other option the
// program does not know is refused with the usage and status 2, before anything is read or written.
TEST_F(BatchProgram, DoubleDashEndsTheOptionsAndAnUnknownOneGetsTheUsage) {
    m_dir.Write("-x.wav", Wave16(m_speech, 8000));
    const Outcome named = Encode({"--", "-x.wav"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.err, "");
    const ClipContents clip = ReadClip(m_dir.File("-x.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.dataLength, (m_speech.size() + 159) / 160 * 20);
    const struct {
        std::vector<std::string> args;
        const char* option;
    } cases[] = {
        {{"-x.wav"}, "-x.wav"},
        {{"talk.wav", "--verbose"}, "--verbose"},
        {{"--verbose"}, "--verbose"},
    };
    const auto expectRefused = [this](const std::vector<std::string>& args, const std::string& option) {
        const Outcome refused = Encode(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.rfind("encoder: unknown option " + option + "\nusage: encoder [--] [source-file", 0), 0u)
            << refused.err;
        EXPECT_FALSE(std::filesystem::exists(Destination()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        expectRefused(c.args, c.option);
    }
    // Without a display and with no platform named, the option is the fault named all the same.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("no display: ") + c.option);
        expectRefused(c.args, c.option);
    }
}

// A live run with no capture device records nothing: its messages, and no new file.
TEST_F(BatchProgram, ALiveRunWithoutACaptureDeviceLeavesNoFile) {
    const ScopedEnv alsa{"QD_AUDIO", "alsa"};
    const ScopedEnv device{"QD_ALSA_DEVICE", "no_such_device"};
    m_dir.WriteText("live.ini", "[Default Settings]\nSourceFile=0\n");
    const Outcome run = Encode({"talk.wav", "live.ini"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(Destination())) << run.err;
    EXPECT_EQ(NewFile(), "");
}

// A re-encode killed part-way, by a signal it cannot catch or by one it leaves to its default (SIGHUP, SIGINT
// and SIGTERM stop the run and finish the file instead): the file of the earlier run keeps every byte, and the
// new one, left under its temporary name, is mended by qdx -f.
TEST_F(BatchProgram, AReEncodeKilledPartWayLeavesThePreviousFileAsItWas) {
    m_dir.Write("long.wav", Wave16(BuzzSignal(8000 * 1800, 8000), 8000));
    const std::string destination = m_dir.File("long.qd");
    WriteClip(destination, {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", std::vector<std::uint8_t>(20000, 7), 20);
    const std::vector<std::uint8_t> before = ReadFileBytes(destination);
    for (const int signal : {SIGKILL, SIGUSR1}) {
        SCOPED_TRACE(signal);
        Program program({"long.wav"}, m_dir.Path(), m_dir.File("err.txt"));
        const std::string partial = WaitForNewFile(8000);
        program.Signal(signal);
        EXPECT_EQ(program.Wait(), -1) << "killed";
        ASSERT_NE(partial, "");
        EXPECT_EQ(ReadFileBytes(destination), before);

        EXPECT_EQ(ReadClip(partial).dataLength, 0u) << "a header not yet finished";
        const ProcessResult mend = RunProcess(QD_QDX_PROGRAM, {"-f", partial});
        EXPECT_EQ(mend.err, "");
        const ClipContents clip = ReadClip(partial);
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.flavor, 1);
        EXPECT_GT(clip.dataLength, 8000u - 32u);
        EXPECT_EQ(clip.dataLength % 20, 0u) << "whole frames";
        EXPECT_EQ(clip.data.size(), clip.dataLength);
        std::filesystem::remove(partial);
    }
}

// Two runs into one destination at once (long.wav and long.au both give long.qd): each writes a file of its
// own, and the one that ends last puts its whole file in place. Both play while they encode, so each takes as
// long as its audio lasts and the second starts well before the first ends.
TEST_F(BatchProgram, TwoRunsAtOnceLeaveOneWholeFile) {
    const std::vector<std::int16_t>& first = m_speech;
    const std::vector<std::uint8_t> au = AuMuLaw(BuzzSignal(8000 * 5 / 2, 8000), 8000);
    std::vector<std::int16_t> second(au.size() - 24);
    WidenMuLaw(au.data() + 24, second.size(), second.data());
    m_dir.Write("long.wav", Wave16(first, 8000));
    m_dir.Write("long.au", au);
    m_dir.WriteText("first.ini", "[Default Settings]\nTitle=First\nPlay=1\n");
    m_dir.WriteText("second.ini", "[Default Settings]\nTitle=Second\nPlay=1\n");
    const std::string destination = m_dir.File("long.qd");
    Program firstRun({"long.wav", "first.ini"}, m_dir.Path(), m_dir.File("err1.txt"));
    // The second starts while the first is writing.
    const auto start = std::chrono::steady_clock::now();
    while (NewFile().empty() && !std::filesystem::exists(destination) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Program secondRun({"long.au", "second.ini"}, m_dir.Path(), m_dir.File("err2.txt"));
    EXPECT_EQ(firstRun.Wait(), 0) << ReadFileText(m_dir.File("err1.txt"));
    EXPECT_EQ(secondRun.Wait(), 0) << ReadFileText(m_dir.File("err2.txt"));

    const ClipContents clip = ReadClip(destination);
    ASSERT_TRUE(clip.opened);
    ASSERT_TRUE(clip.title == "First" || clip.title == "Second") << clip.title;
    CCodecDll* codec = FindCodec(m_codecs, 1);
    ASSERT_NE(codec, nullptr);
    const std::vector<std::int16_t>& coded = clip.title == "First" ? first : second;
    EXPECT_EQ(clip.dataLength, (coded.size() + 159) / 160 * 20);
    EXPECT_TRUE(clip.data == EncodeAll(*codec, coded, 8000)) << "the data of that run, whole";
    EXPECT_EQ(NewFile(), "");
}

// The stand-in device plays in real time, as a sound card does: a run that plays more than the player's
// blocks hold goes on playing to its end, without a word.
TEST_F(BatchProgram, PlayingOnTheStandInDeviceLastsTheWholeRun) {
    const std::vector<std::int16_t> samples = BuzzSignal(44100 * 2, 44100);
    m_dir.Write("talk.wav", Wave16(samples, 44100));
    m_dir.WriteText("play.ini", "[Default Settings]\nPlay=1\n");
    const Outcome run = Encode({"talk.wav", "play.ini"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadClip(Destination()).opened);
}

// A person mends the folder with qdx while a run writes in it: qdx passes over the run's temporary file, and
// the run ends complete with its whole file, as if nobody had touched the folder.
TEST_F(BatchProgram, QdxOnTheFolderDuringARunLeavesItsFileWhole) {
    // Played while it is coded, the run lasts as long as its audio: long enough for qdx to come in the middle,
    // once the file holds its header and the first of its data.
    const std::vector<std::int16_t> speech = BuzzSignal(8000 * 14, 8000);
    m_dir.Write("talk.wav", Wave16(speech, 8000));
    m_dir.WriteText("play.ini", "[Default Settings]\nTitle=Talk\nPlay=1\n");
    Program run({"talk.wav", "play.ini"}, m_dir.Path(), m_dir.File("err.txt"));
    ASSERT_FALSE(WaitForNewFile(1000).empty());
    for (const char* mend : {"-f", "-tAlbum"}) {
        ProcessOptions options;
        options.directory = m_dir.Path();
        RunProcess(QD_QDX_PROGRAM, {mend, "."}, options);
    }
    EXPECT_EQ(run.Wait(), 0) << ReadFileText(m_dir.File("err.txt"));
    const ClipContents clip = ReadClip(Destination());
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.title, "Talk");
    CCodecDll* codec = FindCodec(m_codecs, 1);
    ASSERT_NE(codec, nullptr);
    EXPECT_TRUE(clip.data == EncodeAll(*codec, speech, 8000)) << "the data of the run, whole";
    EXPECT_EQ(NewFile(), "");
}

// A destination the user may not replace (its directory or the file itself not writable, or in a sticky
// folder another user's file, which only its owner may rename over) is refused before a run starts: the
// message names it, the program ends, and the file there keeps every byte.
TEST_F(BatchProgram, ADestinationTheUserMayNotReplaceStaysAsItWas) {
    // Root may write anything: the program runs as another user then.
    const long user = ::geteuid() == 0 ? 65534 : -1;
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    const std::string locked = m_dir.File("locked");
    std::filesystem::create_directory(locked);
    m_dir.Write("locked/talk.wav", Wave16(m_speech, 8000));
    const std::string destination = m_dir.File("locked/talk.qd");
    WriteClip(destination, {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
    const std::vector<std::uint8_t> before = ReadFileBytes(destination);
    const struct {
        mode_t directory;
        mode_t file;
        bool anotherOwner; // neither the runner nor the folder's owner
    } cases[] = {{0555, 0666, false}, {0777, 0444, false}, {01777, 0666, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        if (c.anotherOwner && user < 0) continue; // only root makes files of other users
        if (c.anotherOwner) {
            ASSERT_EQ(::chown(destination.c_str(), 54321, 54321), 0);
        }
        ASSERT_EQ(::chmod(destination.c_str(), c.file), 0);
        ASSERT_EQ(::chmod(locked.c_str(), c.directory), 0);
        ProcessOptions options;
        options.directory = locked;
        options.user = user;
        options.besideProgram = ProgramLibraries();
        options.timeoutSeconds = 120;
        const ProcessResult r = RunProcess(QD_ENCODER_PROGRAM, {"talk.wav"}, options);
        EXPECT_EQ(r.status, 1) << r.err;
        ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
        EXPECT_NE(r.err.find("Could not write file talk.qd."), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileBytes(destination), before);
        const std::vector<std::string> files{"locked", "locked/talk.qd", "locked/talk.wav", "talk.wav"};
        EXPECT_EQ(m_dir.List(), files);
    }
}

} // namespace
