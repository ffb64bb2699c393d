// SIGINT, SIGTERM and SIGHUP delivered to the event loop: the handler only writes the signal's number into a pipe,
// and a socket notifier on the pipe's other end calls back from Qt's loop, where any code may run. One
// instance at a time; the previous handlers come back when it goes. A signal that the program was started
// with ignored (nohup, a background job) is left ignored.
//
// Work that does not return to the loop for long (a batch run's set-up: reading the settings, opening the
// source) would hold a signal back: while the program has written nothing yet, a signal that nobody takes
// within a second ends it at once, with status 1.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>

class CTerminationSignals : public QObject {
public:
    // onSignal gets each signal's number, once per signal delivered.
    explicit CTerminationSignals(std::function<void(int)> onSignal);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    bool IsInstalled() const { return m_installed; }

    // Calls back for the signals delivered and not yet taken, now: for work outside the event loop that is
    // about to begin something a signal should prevent.
    static void TakePending();
    // While on, a signal not taken within a second ends the program at once (status 1): only while nothing
    // that the program's end steps would have to finish has begun.
    static void EndUntakenSignals(bool on);

    static constexpr int kUntakenExitStatus = 1;

private:
    void TakeSignals();

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kSignalCount = std::size(kSignals);

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[kSignalCount] {};
    struct sigaction m_previousWatch {};
    bool m_taken[kSignalCount] = {};
    bool m_installed = false;
};
