// Writes the manual page zeltrona.6 from the option table that --help is
// made of, so the two never disagree.
//   zd_manpage VERSION DATE DATADIR [OUT]
#include <cctype>
#include <cstdio>
#include <string>

#include "app/options.h"

namespace {

struct Row {
    const char* left;
    const char* right;
};

const Row kKeys[] = {
    {"Left, Right", "turn; pressed again, walk"},
    {"Up", "jump"},
    {"Esc", "end the game (\"game over\")"},
    {"any key", "leave the title; cut short the last words"},
    {"Alt+Enter", "fullscreen on and off"},
};

const Row kPadButtons[] = {
    {"d-pad, left stick", "walk, as the arrows"},
    {"A (south), d-pad up", "jump"},
    {"Back", "as Esc"},
    {"Start", "as Enter: leaves the title"},
};

// Text for roff: a backslash shown as such, a line never starting with a
// control character, and hyphens as minus signs where they are options.
std::string roff(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// A path breaks only after a slash, or within a long name after - _ or .:
// never at a space in it, and never with a hyphen that a reader would copy.
std::string roff_path(const std::string& path) {
    std::string out;
    for (const char c : roff(path)) {
        if (c == ' ') out += "\\ ";
        else if (c == '"') out += "\\(dq";
        else if (c == '/' || c == '-' || c == '_' || c == '.') out += std::string(1, c) + "\\:";
        else out += c;
    }
    return out;
}

std::string option_item(const OptionDoc& doc) {
    std::string s = "\\fB" + roff(doc.name) + "\\fR";
    if (doc.value == OptionValue::Required) s += " \\fI" + roff(doc.valueName) + "\\fR";
    if (doc.value == OptionValue::Optional) s += " [\\fI" + roff(doc.valueName) + "\\fR]";
    return s;
}

std::string sentence(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text + ".";
}

std::string page(const std::string& version, const std::string& date, const std::string& dataDir) {
    std::string m;
    m += ".TH ZELTRONA 6 \"" + date + "\" \"zeltrona " + roff(version) + "\" \"Games\"\n";
    m += ".SH NAME\nzeltrona \\- zeltrona drubis \\-part xiro\\-, a side\\-scrolling action game\n";
    m += ".SH SYNOPSIS\n.B zeltrona\n[\\fIoptions\\fR]\n";
    m += ".SH DESCRIPTION\n"
         "A side\\-scrolling action game for one player at a keyboard, on a 320\\(mu200 screen of "
         "256 palette colours with square\\-wave tones. Walk the level, take every prize, and keep "
         "away from hazards and walkers: each hurt costs one of ten lives.\n"
         ".PP\n"
         "The game reads its level, pictures and tune from the folder given with \\fB\\-\\-data\\fR; "
         "without it, from the current folder when that holds a level (\\fI1.pln\\fR), and otherwise "
         "from the data installed with the program.\n";
    m += ".SH OPTIONS\n";
    for (int i = 0; i < kModeDocCount; ++i) {
        const ModeDoc& mode = kModeDocs[i];
        if (mode.title) {
            std::string title = mode.title;
            if (!title.empty() && title.back() == ':') title.pop_back();
            m += ".SS " + roff(title) + "\n";
        }
        for (int j = 0; j < kOptionDocCount; ++j) {
            const OptionDoc& doc = kOptionDocs[j];
            if (doc.mode != mode.mode) continue;
            m += ".TP\n" + option_item(doc) + "\n" + roff(sentence(doc.help));
            if (doc.more) m += std::string(" ") + roff(doc.more);
            m += "\n";
        }
    }
    m += ".SH KEYS\n";
    for (const Row& k : kKeys) m += ".TP\n.B " + roff(k.left) + "\n" + roff(sentence(k.right)) + "\n";
    m += ".PP\nA game controller works without setup:\n";
    for (const Row& k : kPadButtons) m += ".TP\n.B " + roff(k.left) + "\n" + roff(sentence(k.right)) + "\n";
    m += ".SH FILES\n"
         ".ad l\n.nh\n"  // a wrapped path leaves a short line, and is never hyphenated
         ".TP\n.I " + roff_path(dataDir) + "\n"
         "The installed game: the level \\fI1.pln\\fR and \\fI1.obj\\fR, the tile pictures \\fI1.GRD\\fR "
         "to \\fI9.GRD\\fR, the sprites \\fI1.spr\\fR to \\fI10.spr\\fR and the title tune \\fI1.sng\\fR. "
         "The program finds it beside itself, wherever the installation went.\n"
         ".TP\n.I $XDG_CONFIG_HOME/zeltrona/zeltrona.ini\n"
         "The settings file (\\fI~/.config/zeltrona/zeltrona.ini\\fR when \\fBXDG_CONFIG_HOME\\fR is not set).\n";
    m += ".SH EXIT STATUS\n";
    for (int i = 0; i < kExitStatusDocCount; ++i)
        m += ".TP\n.B " + roff(kExitStatusDocs[i].status) + "\n" + roff(sentence(kExitStatusDocs[i].meaning)) + "\n";
    m += ".SH EXAMPLES\n"
         ".TP\n.B zeltrona \\-\\-fullscreen\nPlay on the whole screen.\n"
         ".TP\n.B zeltrona \\-\\-headless \\-\\-keys win.keys \\-\\-trace trace.jsonl\n"
         "Play a key script as fast as the machine computes and write the state after every frame.\n";
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: zd_manpage VERSION DATE DATADIR [OUT]\n", stderr);
        return 2;
    }
    const std::string text = page(argv[1], argv[2], argv[3]);
    std::FILE* out = argc == 5 ? std::fopen(argv[4], "w") : stdout;
    if (!out) {
        std::perror(argv[4]);
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if ((argc == 5 ? std::fclose(out) : std::fflush(out)) != 0 || !ok) {
        std::perror(argc == 5 ? argv[4] : "stdout");
        return 1;
    }
    return 0;
}
