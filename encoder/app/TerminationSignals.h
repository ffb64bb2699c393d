// SIGINT, SIGTERM and SIGHUP delivered to the event loop: the handler only writes the signal's number into a pipe,
// and a socket notifier on the pipe's other end calls back from Qt's loop, where any code may run. One
// instance at a time; the previous handlers come back when it goes. A signal that the program was started
// with ignored (nohup, a background job) is left ignored.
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

private:
    void TakeSignals();

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kSignalCount = std::size(kSignals);

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[kSignalCount] {};
    bool m_taken[kSignalCount] = {};
    bool m_installed = false;
};
