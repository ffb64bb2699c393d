/*
 * Forks count children that each block reading a pipe whose write end the parent closes only after
 * the last fork, so end-of-file releases them all together; the parent then reaps them in order
 * and keeps each normal exit status.
 */
#include "ChildrenAtOnce.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

std::vector<int> RunInChildrenAtOnce(int count, const std::function<int(int child)>& work) {
    std::vector<int> statuses(static_cast<std::size_t>(count), -1);
    int gate[2];
    // Without the pipe no child is started and every status stays -1.
    if (::pipe2(gate, O_CLOEXEC) != 0) return statuses;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        // A failed fork stores -1, which is skipped when reaping and leaves that child's status at
        // -1.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            ::alarm(120);
            // Every child waits here until the parent closes the gate's other end, after the last fork.
            char none = 0;
            // read returns 0 only once every write end is closed, which is why the child closed
            // its own copy first.
            while (::read(gate[0], &none, 1) < 0 && errno == EINTR) {}
            ::_exit(work(i));
        }
        children.push_back(pid);
    }
    ::close(gate[1]);
    ::close(gate[0]);
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        if (children[i] > 0 && ::waitpid(children[i], &status, 0) == children[i] && WIFEXITED(status)) {
            statuses[i] = WEXITSTATUS(status);
        }
    }
    return statuses;
}
