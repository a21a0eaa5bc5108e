// What the Windows files of the OS room share, and the tests of them: UTF-8
// inside, UTF-16 at every Windows call. Plain types only, so nothing that
// includes this sees <windows.h>.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace os::win32 {

// ---------------------------------------------------------------- text

// UTF-8 to UTF-16 and back; a byte or unit that is not text becomes U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// A path for a Windows call: UTF-16, and a long absolute one in the
// \\?\ form that passes MAX_PATH.
std::wstring wide_path(const std::string& path);

// The program's arguments in UTF-8, from the UTF-16 command line.
std::vector<std::string> arguments();
// A command line split as CommandLineToArgvW and the C runtime split it.
std::vector<std::string> split_command_line(const std::string& line);
// One argument quoted so that split_command_line gives it back unchanged.
std::string quote_argument(const std::string& argument);

// The last Windows error, or `windowsError`, as a std::errc value.
int last_error();
int error_of(unsigned long windowsError);

// ---------------------------------------------------------------- paths

bool is_separator(char c);
// Where the path's folders start: past "C:\", "\\server\share\", "\".
std::size_t root_length(const std::string& path);
// The folder holding the last entry ("." when none is named) and the entry.
void split_path(const std::string& path, std::string& folder, std::string& name);
// CON, NUL, COM1... and \\.\ names: devices in every folder.
bool names_a_device(const std::string& path);

// What stands at a path, links followed.
struct Stat {
    Kind kind = Kind::Missing;
    int error = 0;  // when Missing: ENOENT, ENOTDIR (a file on the way), EACCES...
    FileId id;
    std::uint64_t size = 0;
    unsigned long attributes = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds since 1970, as os::FileStamp
};
Stat stat_path(const std::string& path);

// /dev/stdin, /dev/stdout and /dev/stderr: 0, 1, 2; -1 for any other path.
int named_stream(const std::string& path);

// Opens a file by its UTF-8 name ("rb", "wb", ...: always binary, and not
// handed down to children).
std::FILE* open_file(const std::string& path, const char* mode);

// ---------------------------------------------------------------- the program

// The running program's full path.
std::string program_path();
// Starts `program` (.exe added when it has no extension) with `args`
// (args[0] first), sharing this one's standard handles, and waits for it.
// Its exit status, or -1 with `error` when it could not start. Console
// stops meanwhile are the child's to answer.
int run_program(const std::string& program, const std::vector<std::string>& args, int& error);

// ---------------------------------------------------------------- the user

std::string get_env(const std::string& name);
// Both the system's copy and the C runtime's; "" removes it.
bool set_env(const std::string& name, const std::string& value);

}  // namespace os::win32
