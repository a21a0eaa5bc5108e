#include "app/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/session.h"
#include "platform/stop_signal.h"

namespace {

// Every file the game reads from its folder.
std::vector<std::string> game_file_names() {
    std::vector<std::string> names = {"1.pln", "1.obj", "1.sng"};
    for (int i = 1; i <= 9; ++i) names.push_back(std::to_string(i) + ".GRD");
    for (int i = 1; i <= 10; ++i) names.push_back(std::to_string(i) + ".spr");
    return names;
}

std::string in_folder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file the run will write, as the checks see it.
struct Planned {
    std::string label;     // "--trace out.jsonl"
    std::string resolved;  // links and dots resolved
    FileId id;
    bool regular = false;  // there already, as a regular file
    bool there = false;
};

Planned plan(const std::string& label, const std::string& path) {
    Planned p;
    p.label = label;
    p.resolved = resolved_path(path);
    struct stat info {};
    p.there = ::stat(path.c_str(), &info) == 0;
    p.regular = p.there && S_ISREG(info.st_mode);
    file_id(path, p.id);
    return p;
}

std::vector<Planned> planned_outputs(const RunFiles& files) {
    std::vector<Planned> out;
    for (const RunOutput& o : files.outputs) out.push_back(plan(std::string(o.option) + " " + shown(o.path, kShownPath), o.path));
    if (!files.screens.empty()) {
        std::vector<std::string> names;
        for (const long frame : files.screenAt) {
            char name[32];
            std::snprintf(name, sizeof name, "%06ld.pgm", frame);
            names.push_back(name);
        }
        names.push_back("end.pgm");
        for (const std::string& name : names) {
            const std::string path = in_folder(files.screens, name);
            out.push_back(plan("the screen " + shown(path, kShownPath) + " of --screens", path));
        }
    }
    return out;
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "zeltrona: %s\n", why.c_str());
    return 2;
}

void say_cannot_write_screens(const std::string& folder, int error) {
    std::fprintf(stderr, "zeltrona: cannot write the screens into %s: %s\n", shown(folder, kShownPath).c_str(),
                 std::strerror(error));
}

}  // namespace

void say_cannot_write(const std::string& path, int error) {
    std::fprintf(stderr, "zeltrona: cannot write %s: %s\n", shown(path, kShownPath).c_str(), std::strerror(error));
}

int refuse_clashes(const RunFiles& files) {
    const std::vector<Planned> outputs = planned_outputs(files);
    struct Input {
        std::string what;
        FileId id;
    };
    std::vector<Input> inputs;
    FileId id;
    if (!files.keyScript.empty() && file_id(files.keyScript, id))
        inputs.push_back({"the key script of " + std::string(files.keyOption), id});
    for (const std::string& name : game_file_names())
        if (file_id(in_folder(files.dataDir, name), id)) inputs.push_back({"the game's file " + name, id});

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Planned& a = outputs[i];
        if (a.regular)
            for (const Input& input : inputs)
                if (input.id == a.id) return refuse(a.label + " is " + input.what + "; an output never replaces an input");
        // Pipes and devices may take more than one output; files may not.
        if (a.there && !a.regular) continue;
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const Planned& b = outputs[j];
            if ((a.regular && b.regular && a.id == b.id) || (!a.there && !b.there && a.resolved == b.resolved))
                return refuse(a.label + " and " + b.label + " are the same file");
        }
    }
    return 0;
}

int open_run_outputs(RunFiles& files) {
    auto failed = [&](const std::string& path, int error) {
        say_cannot_write(path, error);
        abandon_run_outputs(files);
        return kStatusWriteFailed;
    };
    // Pipes and devices first: a pipe waits for its reader, and until the
    // handlers are in place a signal there ends the program with nothing written.
    for (RunOutput& o : files.outputs)
        if (written_straight(o.path) && !open_output(o.out, o.path)) return failed(o.path, o.out.error);
    if (files.catchSignals) catch_stop_signals();
    for (RunOutput& o : files.outputs)
        if (!o.out.file && !open_output(o.out, o.path)) return failed(o.path, o.out.error);
    // A game played cannot be played again as it was: its recording is kept
    // as safely as a save. Traces and logs can be made again.
    for (RunOutput& o : files.outputs)
        if (std::strcmp(o.option, "--record") == 0) o.out.durable = true;
    if (!files.screens.empty()) {
        struct stat info {};
        int error = 0;
        if (::mkdir(files.screens.c_str(), 0777) != 0 && errno != EEXIST) error = errno;
        else if (::stat(files.screens.c_str(), &info) != 0) error = errno;
        else if (!S_ISDIR(info.st_mode)) error = ENOTDIR;
        else if (::access(files.screens.c_str(), W_OK | X_OK) != 0) error = errno;
        if (error) {
            say_cannot_write_screens(files.screens, error);
            abandon_run_outputs(files);
            return kStatusWriteFailed;
        }
    }
    if (const int n = stop_signal()) {
        abandon_run_outputs(files);
        return 128 + n;
    }
    return 0;
}

int close_run_outputs(RunFiles& files, int status) {
    const WriteFailure failure = sessionWriteFailure;
    bool failed = !failure.path.empty();
    if (failed) say_cannot_write(failure.path, failure.error);
    for (RunOutput& o : files.outputs) {
        if (failure.file && failure.file == o.out.file) {
            abandon_output(o.out);  // what the file held before stays as it was
            o.out.error = failure.error;
        } else if (commit_output(o.out)) {
            continue;
        }
        say_cannot_write(o.path, o.out.error);
        failed = true;
    }
    return failed ? kStatusWriteFailed : status;
}

void abandon_run_outputs(RunFiles& files) {
    for (RunOutput& o : files.outputs) abandon_output(o.out);
}
