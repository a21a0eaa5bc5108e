// Every key script in this folder is a recorded game with the end it must
// reach, written in the script as a comment line:
//   # end: frame 1189, "game over", lives 0, prizesLeft 10, rng 11439631
// (the ending is "well done", "game over" or none; the other items are trace
// fields). The real program plays each one headless on the built data: the
// shipped game's, or for a script in a subfolder the built folder of that name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

namespace fs = std::filesystem;

// The program's command line for the system's shell, and its exit status.
#ifdef _WIN32
// cmd.exe keeps the inner quotes when the whole line is quoted once more,
// and wants the program's own path with backslashes.
std::string shell_line(std::string program, const std::string& args) {
    for (char& c : program)
        if (c == '/') c = '\\';
    return "\"\"" + program + "\" " + args + "\"";
}
std::string quoted(const std::string& arg) { return "\"" + arg + "\""; }
std::FILE* start(const std::string& line) { return _popen(line.c_str(), "rb"); }
int finish(std::FILE* pipe) { return _pclose(pipe); }
#else
std::string shell_line(const std::string& program, const std::string& args) { return "'" + program + "' " + args; }
std::string quoted(const std::string& arg) { return "'" + arg + "'"; }
std::FILE* start(const std::string& line) { return popen(line.c_str(), "r"); }
int finish(std::FILE* pipe) {
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// The scripts the build found in this folder and below, their paths from
// here joined by colons.
std::vector<std::string> replay_files() {
    std::vector<std::string> files;
    std::string names = ZD_REPLAY_SCRIPTS;
    for (std::size_t at = 0; at <= names.size();) {
        const std::size_t colon = std::min(names.find(':', at), names.size());
        if (colon > at) files.push_back(names.substr(at, colon - at));
        at = colon + 1;
    }
    return files;
}

std::string data_dir(const std::string& script) {
    const std::string folder = fs::path(script).parent_path().string();
    return folder.empty() ? ZD_GAME_DIR : std::string(ZD_DATA_ROOT) + "/" + folder;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

struct ExpectedEnd {
    std::string frame;
    std::string ending;  // empty: the run stops at the frame limit
    std::vector<std::pair<std::string, std::string>> fields;
    std::string error;
};

ExpectedEnd expected_end(const std::string& path) {
    ExpectedEnd e;
    std::ifstream in(path);
    if (!in) {
        e.error = "cannot be read (removed since the build?)";
        return e;
    }
    std::string line;
    while (std::getline(in, line) && line.rfind("# end:", 0) != 0) {
    }
    if (line.rfind("# end:", 0) != 0) {
        e.error = "no \"# end: frame N, ENDING, FIELD VALUE, ...\" line";
        return e;
    }
    std::vector<std::string> items;
    std::string rest = line.substr(6) + ",";
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        items.push_back(trim(rest.substr(0, comma)));
    if (items.size() < 2 || items[0].rfind("frame ", 0) != 0) {
        e.error = "the end line starts with \"frame N, ENDING\"";
        return e;
    }
    e.frame = trim(items[0].substr(6));
    if (items[1] != "none") {
        if (items[1].size() < 2 || items[1].front() != '"' || items[1].back() != '"') {
            e.error = "the ending is \"well done\", \"game over\" or none, not " + items[1];
            return e;
        }
        e.ending = items[1].substr(1, items[1].size() - 2);
    }
    for (std::size_t i = 2; i < items.size(); ++i) {
        const auto blank = items[i].find(' ');
        if (blank == std::string::npos) {
            e.error = "\"" + items[i] + "\" is not a trace field and its value";
            return e;
        }
        e.fields.emplace_back(items[i].substr(0, blank), trim(items[i].substr(blank + 1)));
    }
    return e;
}

// A plain value of the trace object on one line: a number, or a string without its quotes.
std::string trace_field(const std::string& object, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const auto at = object.find(key);
    if (at == std::string::npos) return "";
    std::string value = object.substr(at + key.size());
    if (!value.empty() && value[0] == '"') return value.substr(1, value.find('"', 1) - 1);
    return value.substr(0, value.find_first_of(",}"));
}

class Replay : public ::testing::TestWithParam<std::string> {};

TEST_P(Replay, ReachesTheEndItRecords) {
    const std::string path = std::string(ZD_REPLAYS) + "/" + GetParam();
    const std::string file = GetParam();
    const ExpectedEnd want = expected_end(path);
    ASSERT_TRUE(want.error.empty()) << file << ": " << want.error;

    // The trace comes through a pipe; only its last object matters.
    const std::string command = shell_line(ZD_ZELTRONA, "--headless --data " + quoted(data_dir(GetParam())) + " --keys " +
                                                            quoted(path) + " --frames " + want.frame + " --trace /dev/stdout");
    std::FILE* pipe = start(command);
    ASSERT_NE(pipe, nullptr) << command;
    std::string line, last;
    char chunk[4096];
    while (std::fgets(chunk, sizeof chunk, pipe)) {
        line += chunk;
        if (line.back() != '\n') continue;
        if (line.size() > 1) last.swap(line);
        line.clear();
    }
    ASSERT_EQ(finish(pipe), 0) << file << ": " << command << " failed";
    ASSERT_FALSE(last.empty()) << file << ": no trace";

    const std::string got = "frame " + trace_field(last, "frame") + ", " +
                            (trace_field(last, "end").empty() ? "none" : "\"" + trace_field(last, "end") + "\"");
    EXPECT_EQ(trace_field(last, "frame"), want.frame) << file << ": the run ended at " << got;
    EXPECT_EQ(trace_field(last, "end"), want.ending) << file << ": the run ended at " << got;
    for (const auto& [name, value] : want.fields)
        EXPECT_EQ(trace_field(last, name), value) << file << ": " << name << " at " << got;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Replay, ::testing::ValuesIn(replay_files()), [](const auto& info) {
    std::string name = (fs::path(info.param).parent_path() / fs::path(info.param).stem()).string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
