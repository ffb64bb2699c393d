// One source WAV file, coded four ways, each in a process of its own, timed by the wall clock, with the
// processor time and the peak memory the system counted for it:
//   - the encoder program's batch run (`encoder -platform offscreen SOURCE`), the whole program;
//   - a headless encoding run through the engine, as the program runs it without its windows;
//   - `qdcodec encode`, the codec plug-in alone;
//   - the Speex encoder at 8 kbit/s.
//
//   encoder_bench <source.wav> [<directory of the programs and plug-ins>]
//
// Prints one line per coder: seconds of audio, seconds taken (and processor seconds), multiple of real time,
// peak memory in MB; then the batch run's speed as a share of `qdcodec encode`'s. A processor time well
// below the time taken shows a run that idles; one above it, a run that spins.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "SpeexRun.h"
#include "codecs/CodecDiscovery.h"
#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"

namespace {

struct Measure {
    double audioSeconds = -1.0;
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    double peakMegabytes = 0.0;
};

// The peak resident size and processor time of a finished child.
void TakeUsage(const rusage& usage, Measure& m) {
    m.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs work in a child process; work returns seconds of audio. The child's peak resident size comes from
// the system's accounting of it.
Measure InChild(const std::function<double()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const auto start = std::chrono::steady_clock::now();
        const double audio = work();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double result[2] = {audio, wall};
        const bool sent = write(pipeFds[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(sent ? 0 : 1);
    }
    close(pipeFds[1]);
    Measure m;
    double result[2] = {-1.0, 0.0};
    const bool got = read(pipeFds[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
    m.audioSeconds = result[0];
    m.wallSeconds = result[1];
    TakeUsage(usage, m);
    return m;
}

double EngineRun(const std::string& source, const std::string& destination, const std::string& plugins) {
    ErrorBoxesEnabled = plat::FALSE;
    CCodecDll* codecs = nullptr;
    if (!FindCodecPlugins(plugins.c_str(), &codecs)) return -1.0;
    CCodecDll* codec = FindCodec(codecs, 1);
    double seconds = -1.0;
    {
        BenchFrame frame(codecs);
        BenchView view(frame, codec, source, destination);
        if (view.Encode() && view.GetSource()) {
            const CAudioFile& in = *view.GetSource();
            const double bytesPerSecond = static_cast<double>(in.GetSampleRate()) * (in.GetBits() / 8);
            seconds = static_cast<double>(in.GetDataEnd() - in.GetDataStart()) / bytesPerSecond;
        }
    }
    DeleteCodecList(&codecs);
    return seconds;
}

// A program run to its end in directory, its standard output and error thrown away; the measure counts
// audioSeconds of audio when the program succeeded and made the file expected.
Measure ProgramRun(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                   const std::string& expected, double audioSeconds) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // A program that does not end within a tenth of the audio's time (a minute at least) has failed.
        alarm(static_cast<unsigned>(std::max(60.0, audioSeconds / 10)));
        if (chdir(directory.c_str()) != 0 || !freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) {
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    Measure m;
    m.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code error;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::filesystem::file_size(expected, error) == 0 || error) {
        return m;
    }
    m.audioSeconds = audioSeconds;
    TakeUsage(usage, m);
    return m;
}

void Print(const char* name, const Measure& m) {
    if (m.audioSeconds < 0) {
        std::printf("%-26s failed\n", name);
        return;
    }
    std::printf("%-26s %7.1f s audio %7.2f s (%6.2f s processor) %7.1f x real time %6.1f MB peak\n", name,
                m.audioSeconds, m.wallSeconds, m.cpuSeconds, m.audioSeconds / m.wallSeconds, m.peakMegabytes);
}

double RealTime(const Measure& m) { return m.audioSeconds / m.wallSeconds; }

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: encoder_bench <source.wav> [<directory of the programs and plug-ins>]\n");
        return 2;
    }
    const std::string source = std::filesystem::absolute(argv[1]).string();
    const std::string bin = argc > 2 ? std::filesystem::absolute(argv[2]).string()
                                     : std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const auto scratch = std::filesystem::temp_directory_path() / ("encoder_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "config");
    const std::string coded = (scratch / "run.qd").string();
    const std::string speex = (scratch / "run.spx").string();
    // The batch run writes its file beside its source: a link in the scratch directory.
    const std::string batchSource = (scratch / "batch.wav").string();
    std::filesystem::create_symlink(source, batchSource);

    std::printf("%s\n", source.c_str());
    const Measure engine = InChild([&] { return EngineRun(source, coded, bin); });
    const double audio = engine.audioSeconds;
    // A configuration of its own: no stored preference changes the run.
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("QD_AUDIO", "fake", 1);
    const Measure batch = ProgramRun(bin + "/encoder", {"-platform", "offscreen", batchSource}, scratch.string(),
                                     (scratch / "batch.qd").string(), audio);
    Print("batch run (encoder)", batch);
    Print("engine run (headless)", engine);
    const Measure driver =
        ProgramRun(bin + "/qdcodec", {"encode", "--plugin", bin + "/qd3214_4.so", source, "run.frames"},
                   scratch.string(), (scratch / "run.frames").string(), audio);
    Print("qdcodec encode", driver);
    const Measure peer = InChild([&] { return SpeexEncodeFile(source, speex); });
    Print("Speex NB 8 kbit/s", peer);
    if (batch.audioSeconds > 0 && driver.audioSeconds > 0) {
        std::printf("%-26s %.2f (qdcodec encode / batch run, multiples of real time)\n", "batch slowdown",
                    RealTime(driver) / RealTime(batch));
    }
    if (engine.audioSeconds > 0 && peer.audioSeconds > 0) {
        std::printf("%-26s %.2f (engine run / Speex, multiples of real time)\n", "speed ratio",
                    RealTime(engine) / RealTime(peer));
    }
    std::filesystem::remove_all(scratch);
    return batch.audioSeconds > 0 && engine.audioSeconds > 0 && driver.audioSeconds > 0 && peer.audioSeconds > 0 ? 0
                                                                                                                 : 1;
}
