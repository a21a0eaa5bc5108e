/*
 * Takes a run's files through three stages: refuse_clashes compares the planned outputs with the
 * other files, open_run_outputs opens them, and close_run_outputs commits or abandons each one
 * after the run. Files are compared by identity or place, not by spelling, so two names for one
 * file still clash. The first two stages return 0 to go on or a status to exit with; the last is
 * given the run's status and passes it through unless a write failed.
 */
#include "app/run_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/session.h"
#include "platform/stop_signal.h"

namespace {

// A file the run will write, as the checks see it.
struct Planned {
    std::string label;  // "--trace out.jsonl"
    os::Place place;
};

std::vector<Planned> planned_outputs(const RunFiles& files) {
    std::vector<Planned> out;
    for (const RunOutput& o : files.outputs)
        out.push_back({std::string(o.option) + " " + shown(o.path, kShownPath), os::place_of(o.path)});
    if (!files.screens.empty()) {
        // A frame named twice is one screen.
        std::vector<long> frames = files.screenAt;
        // unique drops only equal neighbours, so the frames are sorted first: 70, 5, 70 gives
        // 000005.pgm, 000070.pgm and end.pgm. A repeat left in would be refused below as the same
        // file as its twin.
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        std::vector<std::string> names;
        for (const long frame : frames) {
            char name[32];
            std::snprintf(name, sizeof name, "%06ld.pgm", frame);
            names.push_back(name);
        }
        names.push_back("end.pgm");
        for (const std::string& name : names) {
            const std::string path = os::join_path(files.screens, name);
            out.push_back({"the screen " + shown(path, kShownPath) + " of --screens", os::place_of(path)});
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
                 os::error_text(error).c_str());
}

}  // namespace

void say_cannot_write(const std::string& path, int error) {
    std::fprintf(stderr, "zeltrona: cannot write %s: %s\n", shown(path, kShownPath).c_str(), os::error_text(error).c_str());
}

int refuse_clashes(const RunFiles& files) {
    const std::vector<Planned> outputs = planned_outputs(files);
    struct Input {
        std::string what;
        os::FileId id;
    };
    // An input whose identity cannot be read is left out of the list and so clashes with no
    // output.
    std::vector<Input> inputs;
    os::FileId id;
    if (!files.keyScript.empty() && os::file_id(files.keyScript, id))
        inputs.push_back({"the key script of " + std::string(files.keyOption), id});
    if (files.data)
        for (const char* name : kGameFiles)
            if (os::file_id(game_file_path(*files.data, name), id))
                inputs.push_back({"the game's file " + std::string(name), id});

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Planned& a = outputs[i];
        const os::Place& p = a.place;
        if (p.regular)
            for (const Input& input : inputs)
                if (input.id == p.file) return refuse(a.label + " is " + input.what + "; an output never replaces an input");
        // There or not yet: a file the player keeps is not an output's.
        if (!p.straight)
            for (const KeptFile& kept : files.kept)
                if (os::same_place(p, os::place_of(kept.path)))
                    return refuse(a.label + " is " + kept.what + "; an output never replaces it");
        // Pipes and devices may take more than one output; files may not.
        if (p.straight && !p.regular) continue;
        // Starting at i + 1 compares each pair once and never an output with itself.
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (os::same_place(p, outputs[j].place))
                return refuse(a.label + " and " + outputs[j].label + " are the same file");
    }
    return 0;
}

int open_run_outputs(RunFiles& files) {
    // Every way out but success passes through here, so a failure at the third output also drops
    // the two opened before it.
    auto stop = [&](int status) {
        abandon_run_outputs(files);
        return status;
    };
    // The signal is looked at before the error is reported: an open broken off by signal 2 returns
    // 130 and prints nothing.
    auto failed = [&](const std::string& path, int error) {
        // A pipe's open gives way to a stop signal: that is no failure.
        if (const int n = stop_signal()) return stop(128 + n);
        say_cannot_write(path, error);
        return stop(kStatusWriteFailed);
    };
    for (RunOutput& o : files.outputs)
        if (!open_output(o.out, o.path)) return failed(o.path, o.out.error);
    // A game played cannot be played again as it was: its recording is kept
    // as safely as a save. Traces and logs can be made again.
    for (RunOutput& o : files.outputs)
        if (std::strcmp(o.option, "--record") == 0) o.out.durable = true;
    if (!files.screens.empty()) {
        // Both calls give 0 for success. Trying the folder now makes an unwritable one fail before
        // the game is played, not at its first screen.
        int error = os::make_folder(files.screens);
        if (!error) error = os::check_writable_folder(files.screens);
        if (error) {
            say_cannot_write_screens(files.screens, error);
            return stop(kStatusWriteFailed);
        }
    }
    // A signal that came while every open succeeded is caught here, before the run begins.
    if (const int n = stop_signal()) return stop(128 + n);
    return 0;
}

int close_run_outputs(RunFiles& files, int status) {
    const WriteFailure failure = sessionWriteFailure;
    bool failed = !failure.path.empty();
    if (failed) say_cannot_write(failure.path, failure.error);
    for (RunOutput& o : files.outputs) {
        // The null test keeps a failure that names no file from matching an output whose file is
        // null.
        if (failure.file && failure.file == o.out.file) {
            abandon_output(o.out);  // what the file held before stays as it was
            o.out.error = failure.error;
        } else if (commit_output(o.out)) {
            continue;
        }
        // Reached by an abandoned output and by a failed commit alike. The loop goes on, so one
        // bad output does not keep the others from being put in place.
        say_cannot_write(o.path, o.out.error);
        failed = true;
    }
    // A failed write outranks the run's own status, even one that is not 0.
    return failed ? kStatusWriteFailed : status;
}

// open_run_outputs may call this midway, so abandon_output also has to accept outputs that were
// not opened yet.
void abandon_run_outputs(RunFiles& files) {
    for (RunOutput& o : files.outputs) abandon_output(o.out);
}
