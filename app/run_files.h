// The files one run of the command line reads and writes, checked
// together before anything is written: an output is never an input (the
// key script, a game file), a file the player keeps, nor another output,
// by any name, link or mount.
#pragma once

#include <string>
#include <vector>

#include "run/game_data.h"
#include "run/run_files.h"

struct RunOutput {
    const char* option;  // "--trace"
    std::string path;
    OutputFile out;
};

// A file of the player's that no output may replace, there or not yet.
struct KeptFile {
    std::string what;  // "the settings file in use"
    std::string path;
};

struct RunFiles {
    const GameData* data = nullptr;  // the game's files, inputs when they are on the disk
    const char* keyOption = nullptr;  // "--keys", "--replay"
    std::string keyScript;  // "" for none
    std::vector<KeptFile> kept;
    std::vector<RunOutput> outputs;  // the options' files that are given
    std::string screens;    // --screens DIR, "" for none
    std::vector<long> screenAt;
};

// Status 2, said on stderr, when an output is an input or another output.
int refuse_clashes(const RunFiles& files);
// Opens every output and makes the screens folder. Returns 0, or the
// status of a failure it has reported (3), or of a stop signal; then
// nothing is left behind.
int open_run_outputs(RunFiles& files);
// After the run: every output put in place, or the one that could not be
// written reported. Returns the run's status, 3 for a failure.
int close_run_outputs(RunFiles& files, int status);
// Drops every new file: nothing is replaced.
void abandon_run_outputs(RunFiles& files);

// "zeltrona: cannot write PATH: REASON" on stderr.
void say_cannot_write(const std::string& path, int error);
