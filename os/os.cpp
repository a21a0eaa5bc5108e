// What every system shares: paths as text, and the words for errors.
#include "os/os.h"

#include <system_error>

namespace os {

std::string error_text(int error) {
    if (error == kNotAFile) return "not a regular file";
    return std::generic_category().message(error);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == "." || (!name.empty() && name[0] == '/')) return name;
    std::size_t end = folder.size();
    while (end > 1 && folder[end - 1] == '/') --end;
    const std::string base = folder.substr(0, end);
    return base == "/" ? base + name : base + "/" + name;
}

const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Missing: return "missing";
        case Kind::File: return "a file";
        case Kind::Folder: return "a folder";
        case Kind::Pipe: return "a named pipe";
        case Kind::Socket: return "a socket";
        case Kind::Device: return "a device";
    }
    return "";
}

bool same_place(const Place& a, const Place& b) {
    if (a.error || b.error) return false;
    if (a.exists != b.exists) return false;
    return a.exists ? a.file == b.file : a.folder == b.folder && a.name == b.name;
}

}  // namespace os
