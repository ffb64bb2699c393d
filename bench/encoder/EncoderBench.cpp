// Whole headless encoding runs of a WAV file through the encoding engine and the delivered codec, beside the
// Speex encoder at 8 kbit/s on the same file: each in a process of its own, timed by the wall clock, with
// the peak memory the system counted for it.
//
//   encoder_bench <source.wav> [<plug-in directory>]
//
// Prints one line per encoder: seconds of audio, seconds taken (and processor seconds), multiple of real time,
// peak memory in MB. The run's timer steps at most 2 s of 8000 Hz audio per 10 ms, so it cannot go beyond
// 200 times real time: a processor time well below the time taken shows the run waiting for its timer.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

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
    m.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

void Print(const char* name, const Measure& m) {
    if (m.audioSeconds < 0) {
        std::printf("%-26s failed\n", name);
        return;
    }
    std::printf("%-26s %7.1f s audio %7.2f s (%6.2f s processor) %7.1f x real time %6.1f MB peak\n", name,
                m.audioSeconds, m.wallSeconds, m.cpuSeconds, m.audioSeconds / m.wallSeconds, m.peakMegabytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: encoder_bench <source.wav> [<plug-in directory>]\n");
        return 2;
    }
    const std::string source = std::filesystem::absolute(argv[1]).string();
    const std::string plugins = argc > 2 ? std::filesystem::absolute(argv[2]).string()
                                         : std::filesystem::canonical("/proc/self/exe").parent_path().string();
    const auto scratch = std::filesystem::temp_directory_path() / ("encoder_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    const std::string coded = (scratch / "run.qd").string();
    const std::string speex = (scratch / "run.spx").string();

    std::printf("%s\n", source.c_str());
    const Measure engine = InChild([&] { return EngineRun(source, coded, plugins); });
    Print("encoding run (qd3214_4)", engine);
    const Measure peer = InChild([&] { return SpeexEncodeFile(source, speex); });
    Print("Speex NB 8 kbit/s", peer);
    if (engine.audioSeconds > 0 && peer.audioSeconds > 0) {
        std::printf("%-26s %.2f (run / Speex, multiples of real time)\n", "speed ratio",
                    (engine.audioSeconds / engine.wallSeconds) / (peer.audioSeconds / peer.wallSeconds));
    }
    std::filesystem::remove_all(scratch);
    return engine.audioSeconds > 0 && peer.audioSeconds > 0 ? 0 : 1;
}
