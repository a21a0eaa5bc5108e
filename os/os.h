// The operating system, as the game needs it: files, the program itself,
// signals, the user's folders and the terminal. Plain functions over bytes
// and std::string; paths are UTF-8. Errors are std::errc values as int
// (0 for none), so every system reports them alike; error_text says them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace os {

// ---------------------------------------------------------------- errors

// Refusals of our own, beside the std::errc values.
constexpr int kNotAFile = -1;  // a pipe, a device or a socket where a file was asked for

// The system's words for `error`: "No space left on device".
std::string error_text(int error);

// ---------------------------------------------------------------- paths

// `name` in `folder`: "" and "." leave the name alone, as does a name
// that starts at the root; a folder's trailing slashes count once.
std::string join_path(const std::string& folder, const std::string& name);

enum class Kind { Missing, File, Folder, Pipe, Socket, Device };
// What stands at `path`, links followed; Missing, with `error`, when it
// cannot be looked at.
Kind kind_of(const std::string& path, int* error = nullptr);
// "a named pipe", "a socket", "a device", "a folder"...
const char* kind_name(Kind kind);
// Whether `path` itself is a symbolic link (its target not looked at).
bool is_link(const std::string& path);

// Device and inode, or what stands for them: two paths of one file, by
// names, links, hard links or bind mounts, have one FileId.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};
bool file_id(const std::string& path, FileId& id);

// What a watcher compares to notice that a file changed: which file stands
// at the path (links followed), its kind, size and times of change. Cheap
// enough to take a few times a second; two stamps differ when the file was
// written, replaced, removed or made.
struct FileStamp {
    Kind kind = Kind::Missing;
    FileId id;
    std::uint64_t size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};
FileStamp file_stamp(const std::string& path);

// Where writing `path` lands, links followed, a dangling one to its
// target: the file when it is there, else its folder and the name it
// takes there. Two places are one file when either is the same.
struct Place {
    int error = 0;          // the folder cannot be reached; nothing else is set
    bool exists = false;
    bool straight = false;  // written straight through: a pipe, a device, /dev/stdout
    bool regular = false;
    FileId file;            // when it exists
    FileId folder;          // when it does not
    std::string name;
};
Place place_of(const std::string& path);
bool same_place(const Place& a, const Place& b);

// ---------------------------------------------------------------- reading

// A regular file's bytes, at most `limit` of them. A folder, a pipe, a
// device or a socket is refused before any open that could wait.
struct Read {
    Kind kind = Kind::Missing;  // what stands there
    int error = 0;              // 0; ENOENT, EACCES...; EFBIG past `limit`; kNotAFile
    std::uint64_t size = 0;     // the file's whole size, also past the limit
};
Read read_file(const std::string& path, std::size_t limit, std::string& bytes);

// Opens a regular file for reading ("rb") the same careful way, for a
// reader that takes it piece by piece. Null, with `why`, when it is not one.
struct OpenFailure {
    Kind kind = Kind::Missing;
    int error = 0;               // ENOENT, ENOTDIR, EACCES, EISDIR, kNotAFile...
    bool folderMissing = false;  // ENOENT, and the folder on the way is missing too
};
std::FILE* open_for_reading(const std::string& path, OpenFailure& why);

// ---------------------------------------------------------------- writing

// A regular file, or none yet, is written to a file without a name in its
// folder (a hidden temporary where the system has none) and takes the
// target's place at commit, keeping an old file's permissions; anything
// else (a pipe, a device, /dev/stdout) is written straight through.
// Opened relative to its folder, so any depth works, and whatever the
// name's length. A pipe's open gives way to a stop signal.
struct Replacement;  // the system's side; null for a file written straight
std::FILE* open_output(const std::string& path, Replacement*& replacement, int& error);
// Flushes and closes `file`, then puts a replacement in place: a durable
// one is on the disk before, and its folder after. The first error (the
// real reason of a failed write, when the system kept it), or 0; then the
// old file is as it was.
int commit_output(std::FILE* file, Replacement* replacement, bool durable);
// Closes it and drops the replacement: nothing is replaced.
void abandon_output(std::FILE* file, Replacement* replacement);

// Makes one folder; 0 when it is there already. `own` keeps it the user's alone.
int make_folder(const std::string& path, bool own = false);
// Every folder on the way to the file `path`, the user's alone.
int make_folders_to(const std::string& path);
// 0 when `path` is a folder this process may write into.
int check_writable_folder(const std::string& path);
// From now on the files and folders this process makes are the user's
// alone. A browser's file system starts with every permission masked: a
// file written there could not be read back.
void make_new_files_private();

// ---------------------------------------------------------------- the program

// The running program's own folder with its last slash, or "" when unknown.
std::string program_folder();
// Replaces this process by the program at `path` with `args` (args[0]
// first). A stop signal caught before, or arriving meanwhile, reaches the
// new program. Returns only when that failed, with the error.
int exec_program(const std::string& path, const std::vector<std::string>& args);

// This process's number, for names no other running copy takes.
long process_id();

// SIGINT, SIGTERM and SIGHUP, or what stands for them, are noted, not
// obeyed: the run stops at its next safe point. A second one of a kind
// ends the program at once; a reader gone is a failed write, not a death.
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();

// Runs `work` in a process of its own, a copy of this one; its bytes come
// back at finish_child, false when it did not end well.
struct Child {
    long process = -1;  // -1 when none could be started
    int channel = -1;
};
Child start_child(const std::function<std::string()>& work);
bool finish_child(Child child, std::string& bytes);

// A symbol of a library the process has loaded already, or null; it
// loads nothing.
void* loaded_symbol(const char* library, const char* symbol);

// ---------------------------------------------------------------- the user

// Where the user's settings and state go: $XDG_CONFIG_HOME, $XDG_STATE_HOME
// (absolute paths only), else ~/.config and ~/.local/state, the home
// folder from $HOME or the user's own entry, else the current folder.
std::string config_folder();
std::string state_folder();
// Sets a variable of this program's environment, for what it starts or
// loads after; an empty `value` removes it.
void set_environment(const char* name, const std::string& value);
// Where the user keeps pictures: $XDG_PICTURES_DIR, else the desktop's
// user-dirs.dirs, else ~/Pictures.
std::string pictures_folder();

// A new folder of our own under the system's temporary one ("zd-test"
// becomes /tmp/zd-test-XXXXXX); "" when none could be made.
std::string make_scratch_folder(const std::string& prefix);

// Waits for a key on a terminal standard input, unechoed, until one comes
// or a stop signal does; at once when standard input is no terminal.
void wait_terminal_key();

}  // namespace os
