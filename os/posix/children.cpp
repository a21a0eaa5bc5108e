// Work in a copy of this process, its bytes sent back through a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "os/os.h"

namespace os {

// Runs a function in a forked copy of the process and collects the string it returns. The bytes
// cross a pipe: start_child hands back the child's pid and the read end, and finish_child takes
// both. Call finish_child once for each started child, since it closes the descriptor and reaps
// the process.
Child start_child(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string bytes = work();
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(fds[1], bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) ::_exit(1);
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    return Child{static_cast<long>(pid), fds[0]};
}

bool finish_child(Child child, std::string& bytes) {
    bytes.clear();
    if (child.process < 0) return false;
    const int fd = child.channel;
    const pid_t pid = static_cast<pid_t>(child.process);
    char piece[4096];
    // Read to the end before waiting: a child with more bytes than the pipe holds stays blocked in
    // write until they are drained.
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bytes.append(piece, static_cast<std::size_t>(n));
    }
    ::close(fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace os
