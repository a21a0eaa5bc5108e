// Files replaced whole: the new bytes go to a hidden file in the target's
// own folder, which takes the target's place, written through, only once it
// is whole.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <random>

#include "os/windows/win32.h"

namespace os {

struct Replacement {
    std::wstring target, temp;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;  // the old file's, which the new one keeps
};

namespace {

using namespace win32;

constexpr std::size_t kLongestName = 255;  // UTF-16 units in a name, on NTFS and FAT alike

// ".NAME.XXXXXX", cut to fit the longest name.
std::wstring temporary_name(const std::wstring& name) {
    static std::mt19937_64 draw{std::random_device{}()};
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::wstring out = L"." + name.substr(0, kLongestName - 8) + L".";
    for (int i = 0; i < 6; ++i) out += letters[draw() % (sizeof letters / sizeof *letters - 1)];
    return out;
}

std::FILE* stream_of(HANDLE h, int& error) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
    if (!file) {
        error = errno ? errno : EMFILE;
        if (fd >= 0) _close(fd);
        else CloseHandle(h);
    }
    return file;
}

void drop(Replacement* r) {
    if (!r) return;
    if (!r->temp.empty()) DeleteFileW(r->temp.c_str());
    delete r;
}

}  // namespace

std::FILE* open_output(const std::string& path, Replacement*& replacement, int& error) {
    replacement = nullptr;
    error = 0;
    if (const int named = named_stream(path); named >= 0) {
        const int fd = _dup(named);
        std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (file) _setmode(fd, _O_BINARY);  // the same bytes as a file gets
        else error = errno ? errno : EBADF;
        if (!file && fd >= 0) _close(fd);
        return file;
    }
    const Stat s = stat_path(path);
    if (s.kind == Kind::Folder) {
        error = EISDIR;
        return nullptr;
    }
    if (s.kind == Kind::Pipe || s.kind == Kind::Device) {
        std::FILE* file = open_file(path, "w");
        if (!file) error = errno ? errno : EIO;
        return file;
    }
    if (s.kind == Kind::Missing && s.error != ENOENT) {
        error = s.error;
        return nullptr;
    }
    std::string folder, name;
    split_path(path, folder, name);
    if (s.kind == Kind::Missing) {
        const Stat f = stat_path(folder);
        if (f.kind != Kind::Folder) {
            error = f.kind == Kind::Missing ? f.error : ENOTDIR;
            return nullptr;
        }
    }
    const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD kept = s.kind == Kind::File ? s.attributes & settable : 0;
    auto* r = new Replacement{wide_path(path), L"", kept ? kept : FILE_ATTRIBUTE_NORMAL};
    const std::wstring base = folder == "." ? L"" : wide(folder) + L"\\";
    for (int tries = 0; tries < 100; ++tries) {
        const std::wstring temp = wide_path(narrow(base + temporary_name(wide(name))));
        // Not shared: nobody reads half of it.
        const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            r->temp = temp;
            std::FILE* file = stream_of(h, error);
            if (!file) drop(r);
            else replacement = r;
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    error = last_error();
    drop(r);
    return nullptr;
}

int commit_output(std::FILE* file, Replacement* r, bool durable) {
    int error = 0;
    auto keep = [&](int why) {
        if (!error) error = why ? why : EIO;
    };
    if (file) {
        // A write that failed before left its reason in errno, where the
        // caller cleared it before writing.
        if (std::fflush(file) != 0 || std::ferror(file)) keep(errno);
        // Without it a crash soon after the move may leave an empty file
        // where the old one was.
        if (r && durable && !error && !FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))))
            keep(last_error());
        if (std::fclose(file) != 0) keep(errno);
    }
    if (r) {
        if (!error && !SetFileAttributesW(r->temp.c_str(), r->attributes)) keep(last_error());
        // Written through: the move is on the disk when it returns.
        const DWORD how = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
        if (!error && MoveFileExW(r->temp.c_str(), r->target.c_str(), how)) r->temp.clear();
        else if (!error) keep(last_error());
        drop(r);
    }
    return error;
}

void abandon_output(std::FILE* file, Replacement* replacement) {
    if (file) std::fclose(file);
    drop(replacement);
}

}  // namespace os
