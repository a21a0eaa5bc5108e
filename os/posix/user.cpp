// The user's side: their folders, scratch folders, and the terminal.
#include <poll.h>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "os/os.h"

namespace os {

namespace {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // Unset in a service or a bare environment: the user's own entry knows it.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0])
        return found->pw_dir;
    return ".";
}

std::string xdg_folder(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    if (set && set[0] == '/') return set;
    return join_path(home_folder(), fallback);
}

}  // namespace

std::string config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::string state_folder() { return xdg_folder("XDG_STATE_HOME", ".local/state"); }

void set_environment(const char* name, const std::string& value) {
    if (value.empty()) ::unsetenv(name);
    else ::setenv(name, value.c_str(), 1);
}

std::string make_scratch_folder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = join_path(tmp && tmp[0] == '/' ? tmp : "/tmp", prefix + "-XXXXXX");
    return ::mkdtemp(name.data()) ? name : "";
}

void wait_terminal_key() {
    if (!::isatty(STDIN_FILENO)) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (!stop_signal() && ::poll(&in, 1, 100) == 0) {
    }
    if (!stop_signal()) {
        char c;
        [[maybe_unused]] const auto got = ::read(STDIN_FILENO, &c, 1);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace os
