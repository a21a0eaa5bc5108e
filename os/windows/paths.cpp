// Finding files: kinds, identities, and where a write lands.
#include <windows.h>

#include <cctype>
#include <cerrno>

#include "os/windows/win32.h"

namespace os {
namespace win32 {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The count returned here is a prefix that split_path will not cut into. "C:\a" gives 3, "C:a"
// gives 2 since the drive letter alone names no root folder, "\a" gives 1 and "a" gives 0.
std::size_t root_length(const std::string& path) {
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return path.size() > 2 && is_separator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // \\server\share\ and \\?\C:\ alike: two names after the doubled separator.
        std::size_t at = 2;
        // Each round skips one name and one separator after it. "\\server\share\x" goes from 2 to
        // 9 and then to 15, and "\\?\C:\x" ends at 7. A path that stops early, as "\\server", is
        // root to its end.
        for (int names = 0; names < 2 && at < path.size(); ++names) {
            while (at < path.size() && !is_separator(path[at])) ++at;
            if (at < path.size()) ++at;
        }
        return at;
    }
    return !path.empty() && is_separator(path[0]) ? 1 : 0;
}

// Works backwards from the end and stops at the root. "C:\x" gives folder "C:\" and name "x",
// while a bare root gives itself as the folder and an empty name. Callers that climb folder by
// folder rely on that to know when to stop.
void split_path(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t root = root_length(path);
    std::size_t end = path.size();
    while (end > root && is_separator(path[end - 1])) --end;  // "a\b\" names b
    std::size_t at = end;
    while (at > root && !is_separator(path[at - 1])) --at;
    name = path.substr(at, end - at);
    while (at > root && is_separator(path[at - 1])) --at;
    // Separators between folder and name are gone by now, so "a\b" gives "a" and not "a\". With
    // nothing left the entry lies in the current folder, written ".".
    folder = at > 0 ? path.substr(0, at) : ".";
}

bool names_a_device(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
    std::string folder, name;
    split_path(path, folder, name);
    // The cut is at the first dot and the folder is ignored, so "C:\x\nul.txt" is a device just as
    // "NUL" is. Trailing spaces and colons go next, which makes "con:" match too.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$")
        return true;
    // One digit from 1 to 9 must follow: "COM1" is a device, "COM0" and "COM10" are ordinary
    // names.
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

// Matched exactly, case included. The number serves open_output as a C descriptor to duplicate and
// place_of as the choice of a standard handle.
int named_stream(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    return -1;
}

namespace {

// Windows counts 100 ns steps from 1601.
std::int64_t since_1970(std::int64_t ticks) { return (ticks - 116444736000000000LL) * 100; }

// Missing, but why: a file on the way makes it ENOTDIR, as elsewhere.
int missing_reason(const std::string& path, DWORD windowsError) {
    // Other errors already say enough. These two leave open whether a folder is absent or a file
    // stands where a folder should be, so the path is climbed to find out.
    if (windowsError != ERROR_PATH_NOT_FOUND && windowsError != ERROR_DIRECTORY) return error_of(windowsError);
    std::string folder = path, name;
    // Climbs until something exists. For "a\f.txt\b\c" with f.txt a file, "a\f.txt\b" has no
    // attributes, then "a\f.txt" has them without the directory bit, and the answer is ENOTDIR.
    for (;;) {
        const std::string inner = folder;
        split_path(inner, folder, name);
        // A root splits into itself and a relative path ends at ".", so the loop stops in both
        // cases.
        if (folder == inner || folder == ".") return ENOENT;
        const DWORD a = GetFileAttributesW(wide_path(folder).c_str());
        if (a != INVALID_FILE_ATTRIBUTES) return a & FILE_ATTRIBUTE_DIRECTORY ? ENOENT : ENOTDIR;
    }
}

}  // namespace

// Missing is the default kind and stays for every failed open, a refused one too. A caller that
// means to create the file must therefore check that error is ENOENT, as open_output and place_of
// do.
Stat stat_path(const std::string& path) {
    Stat s;
    // Decided from the name, before any open, since opening such a name would reach the device
    // itself.
    if (names_a_device(path)) {
        // Nine characters are the length of "\\.\pipe\". Slashes and case are evened out first, so
        // "//./PIPE/x" is a pipe as well.
        std::string start = path.substr(0, 9);
        for (char& c : start) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s.kind = start == "\\\\.\\pipe\\" ? Kind::Pipe : Kind::Device;
        return s;
    }
    const std::wstring w = wide_path(path);
    // No access asked: a file open elsewhere, or a folder, still answers.
    const HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read at once, because missing_reason makes Windows calls of its own that can replace the
        // last error.
        const DWORD why = GetLastError();
        s.error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND || why == ERROR_DIRECTORY
                      ? missing_reason(path, why)
                      : error_of(why);
        return s;
    }
    const DWORD type = GetFileType(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
        s.kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
        // Volume and file index together identify the file, so two hard links to it give the same
        // id. The high half is widened before the shift, as a 32-bit value can't be shifted by 32.
        s.id = FileId{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        s.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        s.attributes = info.dwFileAttributes;
        // The change time (of the entry too, as a rename makes) only this asks.
        FILE_BASIC_INFO times{};
        // When this call fails both times stay 0 and the rest of the answer still stands.
        if (GetFileInformationByHandleEx(h, FileBasicInfo, &times, sizeof times)) {
            // Ticks become nanoseconds: 116444736000000001 gives 100.
            s.modified = since_1970(times.LastWriteTime.QuadPart);
            s.changed = since_1970(times.ChangeTime.QuadPart);
        }
    } else {
        s.kind = type == FILE_TYPE_PIPE ? Kind::Pipe : Kind::Device;
    }
    CloseHandle(h);
    return s;
}

}  // namespace win32

using namespace win32;

Kind kind_of(const std::string& path, int* error) {
    const Stat s = stat_path(path);
    if (error) *error = s.error;
    return s.kind;
}

// A symbolic link or a junction: a reparse point that leads elsewhere.
bool is_link(const std::string& path) {
    if (names_a_device(path)) return false;
    // Reads the attributes of the entry itself, where stat_path follows the link and describes its
    // target.
    const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool file_id(const std::string& path, FileId& id) {
    const Stat s = stat_path(path);
    // Pipes and devices get no id from stat_path, so they count as failure here, and `id` is left
    // as the caller had it.
    if (s.kind != Kind::File && s.kind != Kind::Folder) return false;
    id = s.id;
    return true;
}

FileStamp file_stamp(const std::string& path) {
    const Stat s = stat_path(path);
    return FileStamp{s.kind, s.id, s.size, s.modified, s.changed};
}

// Tells where a write would land, so that two spellings of one target can be compared: an existing
// file by its id, one yet to be made by its folder's id and its upper-cased name.
Place place_of(const std::string& path) {
    Place p;
    const int named = named_stream(path);
    if (named >= 0) {
        p.exists = p.straight = true;
        const HANDLE h = GetStdHandle(named == 0 ? STD_INPUT_HANDLE : named == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
        BY_HANDLE_FILE_INFORMATION info{};
        // A standard stream redirected to a disk file gets that file's id, the same one its path
        // would give. The handle is null when the process has no such stream.
        if (h && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
            p.regular = true;
            p.file = FileId{info.dwVolumeSerialNumber,
                            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        }
        return p;
    }
    const Stat s = stat_path(path);
    if (s.kind != Kind::Missing) {
        p.exists = true;
        p.file = s.id;
        p.regular = s.kind == Kind::File;
        // Straight means written directly. open_output likewise opens pipes and devices as they
        // are and puts a replacement in place for files.
        p.straight = !p.regular && s.kind != Kind::Folder;
        return p;
    }
    if (s.error != ENOENT) {
        p.error = s.error;
        return p;
    }
    std::string folder, name;
    split_path(path, folder, name);
    const Stat f = stat_path(folder);
    // The file may be absent but its folder may not. A missing folder passes on its own reason,
    // and anything else standing there is ENOTDIR.
    if (f.kind != Kind::Folder) {
        p.error = f.kind == Kind::Missing ? f.error : ENOTDIR;
        return p;
    }
    p.folder = f.id;
    // One name whatever its case, as the file system sees it.
    std::wstring w = wide(name);
    // "out\a.txt" and "OUT\A.TXT" both end as the folder's id with the name "A.TXT".
    if (!w.empty()) CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    p.name = narrow(w);
    return p;
}

}  // namespace os
