// A call that may wait on a FIFO for ever (an open that waits for the other end, a read that waits for data)
// runs on a thread of its own. When it has not returned after a generous bound, the FIFO gets both ends for a
// moment, again and again until the call has returned, and the outcome is empty: the call waited on the FIFO.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

template <typename Call>
auto CallBesideFifo(const std::string& fifo, Call call) -> std::optional<decltype(call())> {
    auto running = std::async(std::launch::async, std::move(call));
    if (running.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return running.get();
    // The call may open the FIFO again after each release.
    do {
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    } while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return std::nullopt;
}
