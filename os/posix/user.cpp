// The user's side: their folders, scratch folders, and the terminal.
#include <poll.h>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "os/os.h"

namespace os {

namespace {

// Finds the user's folders, makes scratch folders and waits for a key at the terminal. The folder
// lookups prefer an environment variable and otherwise build a default on home_folder;
// pictures_folder also reads a settings file in the config folder. set_environment changes the
// same environment, so a call to it can alter later answers.
std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // Unset in a service or a bare environment: the user's own entry knows it.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with found null when the user has no entry, so both are tested. pw_dir
    // points into buffer and is copied out by the return.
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

std::string pictures_folder() {
    const char* set = std::getenv("XDG_PICTURES_DIR");
    if (set && set[0] == '/') return set;
    // The desktop names its folders in user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Bilder".
    std::string dirs;
    if (!read_file(join_path(config_folder(), "user-dirs.dirs"), 1 << 16, dirs).error) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        for (std::size_t at = 0; at < dirs.size();) {
            // npos is larger than any size, so a last line without a newline ends where the text
            // does.
            const std::size_t end = std::min(dirs.find('\n', at), dirs.size());
            const std::string line = dirs.substr(at, end - at);
            at = end + 1;
            const std::size_t close = line.rfind('"');
            // With no closing quote, rfind finds the key's own at index 17, below the key's length
            // of 18, and the line is skipped.
            if (line.compare(0, key.size(), key) != 0 || close < key.size()) continue;
            std::string value = line.substr(key.size(), close - key.size());
            if (value.compare(0, 5, "$HOME") == 0) value = home_folder() + value.substr(5);
            if (!value.empty() && value[0] == '/') return value;
        }
    }
    return join_path(home_folder(), "Pictures");
}

std::string make_scratch_folder(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = join_path(tmp && tmp[0] == '/' ? tmp : "/tmp", prefix + "-XXXXXX");
    // mkdtemp writes the letters it chose over the six X's in name itself.
    return ::mkdtemp(name.data()) ? name : "";
}

void wait_terminal_key() {
    if (!::isatty(STDIN_FILENO)) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    // Without ICANON a key arrives at once instead of after Enter.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // Waiting in steps of 100 ms means a stop signal that lands just before poll is still noticed
    // soon.
    while (!stop_signal() && ::poll(&in, 1, 100) == 0) {
    }
    // After a stop signal there may be no key, and read would block before the terminal's settings
    // are put back.
    if (!stop_signal()) {
        char c;
        [[maybe_unused]] const auto got = ::read(STDIN_FILENO, &c, 1);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace os
