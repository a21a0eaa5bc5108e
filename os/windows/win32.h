// The Windows pieces the OS room's Windows side is made of: UTF-8 inside,
// UTF-16 at every Windows call. Plain types only, so nothing that includes
// this sees <windows.h>. Errors are std::errc values as int (0 for none).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace os::win32 {

// ---------------------------------------------------------------- text

// UTF-8 to UTF-16 and back; a byte or unit that is not text becomes U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The program's arguments in UTF-8, from the UTF-16 command line (argv of
// main holds the ANSI code page's version of it).
std::vector<std::string> arguments();
// A command line split as CommandLineToArgvW and the C runtime split it.
std::vector<std::string> split_command_line(const std::string& line);
// One argument quoted so that split_command_line gives it back unchanged.
std::string quote_argument(const std::string& argument);

// The last Windows error as a std::errc value.
int last_error();
int error_of(unsigned long windowsError);

// ---------------------------------------------------------------- files

// Opens a file by its UTF-8 name ("rb", "wb", ...: always binary).
std::FILE* open_file(const std::string& path, const char* mode);

// A hidden temporary file beside `target`, created new, open for writing
// in binary; `tempPath` names it. Null, with `error`, when none can be.
std::FILE* open_temporary_beside(const std::string& target, std::string& tempPath, int& error);
// Closes `file` (flushed to the disk first when `durable`) and puts it in
// the target's place, replacing what is there, the move written through.
// On any error the temporary file is removed and the target is as it was.
int replace_with(std::FILE* file, const std::string& tempPath, const std::string& target, bool durable);

// The volume and the file's index on it: one file, whatever the path.
struct FileIndex {
    std::uint64_t volume = 0, index = 0;
    bool operator==(const FileIndex&) const = default;
};
bool file_index(const std::string& path, FileIndex& id);

// ---------------------------------------------------------------- the program

// The running program's full path, and its folder with the last separator.
std::string program_path();
std::string program_folder();

// Starts `program` (a full path, .exe included) with `args` (args[0] first),
// sharing this one's standard input, output and error, and waits for it.
// Its exit status, or -1 with `error` when it could not start. Console
// stops (Ctrl+C, Ctrl+Break) meanwhile are the child's to answer.
int run_program(const std::string& program, const std::vector<std::string>& args, int& error);

// Ctrl+C, Ctrl+Break and closing the console, logging off or shutting down
// are noted as the signals that stand for them (2, 21, 1), not obeyed: the
// run stops at its next safe point. A second Ctrl+C or Ctrl+Break ends the
// program at once with 128 + the signal. Closing gives the run up to
// `closeGraceMs` to finish before Windows ends the process.
void catch_console_stops(void (*note)(int signal), unsigned closeGraceMs = 4000);

// ---------------------------------------------------------------- the user

// The user's roaming and local application data folders (%APPDATA%,
// %LOCALAPPDATA%), without a trailing separator; "" when unknown.
std::string roaming_folder();
std::string local_folder();

// A new folder of our own under the system's temporary one, made with a
// random name ("zd-test" becomes ...\Temp\zd-test-1a2b3c4d); "" when none.
std::string make_scratch_folder(const std::string& prefix);

// An environment variable in UTF-8 (the C runtime's getenv is ANSI);
// set to "" removes it.
std::string get_env(const std::string& name);
bool set_env(const std::string& name, const std::string& value);

}  // namespace os::win32
