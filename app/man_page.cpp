// Writes the manual page zeltrona.6 from the tables --help is made of (the
// options, and the keys of player/bindings.h), so the two never disagree.
//   zd_manpage VERSION DATE DATADIR URL [OUT]
#include <cctype>
#include <cstdio>
#include <string>

#include "app/options.h"
#include "player/bindings.h"

namespace {

// Text for roff: a backslash shown as such, a line never starting with a
// control character, and hyphens as minus signs where they are options.
std::string roff(const std::string& text) {
    std::string out;
    // Works one character at a time, so a backslash added here is not escaped a second time: --fps
    // becomes \-\-fps.
    for (const char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // roff takes a line that starts with a dot or an apostrophe as a request; the zero-width \& in
    // front makes it plain text. The test covers the start of the text, not later lines within it.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// A path breaks only after a slash, or within a long name after - _ or .:
// never at a space in it, and never with a hyphen that a reader would copy.
std::string roff_path(const std::string& path) {
    std::string out;
    // Runs over text that roff has already escaped, so a hyphen arrives as \- and the break point
    // \: lands after the whole escape: a-b/c becomes a\-\:b/\:c.
    for (const char c : roff(path)) {
        // The escaped space also keeps the path one argument of the .I macro, and \(dq prints a
        // quote that the macro would otherwise read as grouping.
        if (c == ' ') out += "\\ ";
        else if (c == '"') out += "\\(dq";
        else if (c == '/' || c == '-' || c == '_' || c == '.') out += std::string(1, c) + "\\:";
        else out += c;
    }
    return out;
}

// Bold marks what is typed as it stands and italic the value, in brackets when it may be left out:
// --check gives \fB\-\-check\fR [\fIDIR\fR].
std::string option_item(const OptionDoc& doc) {
    std::string s = "\\fB" + roff(doc.name) + "\\fR";
    if (doc.value == OptionValue::Required) s += " \\fI" + roff(doc.valueName) + "\\fR";
    if (doc.value == OptionValue::Optional) s += " [\\fI" + roff(doc.valueName) + "\\fR]";
    return s;
}

// Makes a sentence of a table's fragment. Trailing dots are dropped before one is added, so a text
// that already ends in a dot does not get two; an empty text gives a lone dot.
std::string sentence(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text + ".";
}

// Reads the built-in bindings and no settings file, so the page does not depend on who builds it.
std::string keys_of(Action a) { return key_list(default_bindings().keys[static_cast<int>(a)], false); }

// Builds the page as one string, section by section. Table texts and arguments are escaped as they
// go in, while the literals are already roff source, so a hyphen typed into one of them has to be
// written \- by hand where a minus sign is meant.
std::string page(const std::string& version, const std::string& date, const std::string& dataDir,
                 const std::string& url) {
    std::string m;
    // The date goes in as given, and roff does not escape double quotes, so neither the date nor
    // the version may contain one.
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
        // A mode without a title puts its options straight under OPTIONS, with no subheading.
        if (mode.title) {
            std::string title = mode.title;
            // The colon suits a line of --help but not a heading: "The level check:" becomes "The
            // level check".
            if (!title.empty() && title.back() == ':') title.pop_back();
            m += ".SS " + roff(title) + "\n";
        }
        for (int j = 0; j < kOptionDocCount; ++j) {
            const OptionDoc& doc = kOptionDocs[j];
            // Scanning the whole table for each mode groups the options while keeping the table's
            // order inside a group. An option whose mode has no row in kModeDocs would be left out
            // of the page.
            if (doc.mode != mode.mode) continue;
            // The settings path is written with its variable, since the page is read by other
            // users than the one building it. sentence runs before roff, because an escape in
            // front would hide the first letter from toupper.
            m += ".TP\n" + option_item(doc) + "\n" + roff(sentence(option_help(doc, "$XDG_CONFIG_HOME/zeltrona/zeltrona.ini")));
            if (doc.more) m += std::string(" ") + roff(doc.more);
            m += "\n";
        }
    }
    m += ".SH KEYS\n"
         "The window's keys, with the game controller's buttons after a slash; a controller works without "
         "setup. Keys are named by where they sit on the keyboard, so another layout plays with the same "
         "fingers. These are the defaults: \\fB\\-\\-setup\\-keys\\fR, or \\fBkey.\\fIACTION\\fR and "
         "\\fBpad.\\fIACTION\\fR lines in the settings file, bind others.\n";
    // .TP takes the line after it as the tag, here the keys, and what follows as the indented
    // text, so the line breaks matter.
    for (const KeyRow& k : key_rows(default_bindings()))
        m += ".TP\n.B " + roff(key_row_keys(k)) + "\n" + roff(key_row_text(k)) + "\n";
    // The file names and the range of quicksave numbers are plain text here, not taken from a
    // table, so a change to either must be repeated by hand.
    m += ".SH FILES\n"
         ".ad l\n.nh\n"  // a wrapped path leaves a short line, and is never hyphenated
         ".TP\n.I " + roff_path(dataDir) + "\n"
         "The installed game: the level \\fI1.pln\\fR and \\fI1.obj\\fR, the tile pictures \\fI1.GRD\\fR "
         "to \\fI9.GRD\\fR, the sprites \\fI1.spr\\fR to \\fI10.spr\\fR and the title tune \\fI1.sng\\fR; "
         "and \\fItiled/zeltrona.js\\fR, the extension that opens the level in Tiled. "
         "The program finds it beside itself, wherever the installation went.\n"
         ".TP\n.I $XDG_CONFIG_HOME/zeltrona/zeltrona.ini\n"
         "The settings file (\\fI~/.config/zeltrona/zeltrona.ini\\fR when \\fBXDG_CONFIG_HOME\\fR is not set), "
         "or the one \\fB\\-\\-settings\\fR names. Read when it is there, never needed; "
         "\\fB\\-\\-write\\-settings\\fR writes it.\n"
         ".TP\n.I $XDG_STATE_HOME/zeltrona/quicksave\n"
         "The quicksave of the first save slot (\\fI~/.local/state/zeltrona/quicksave\\fR when "
         "\\fBXDG_STATE_HOME\\fR is not set), and \\fIquicksave\\-2\\fR to \\fIquicksave\\-4\\fR beside it for "
         "the others: written by " + roff(keys_of(Action::Quicksave)) + " and read by " + roff(keys_of(Action::Quickload)) +
         " in the slot chosen in the menu, each holds the keys played since the title, a fingerprint of the game's "
         "files and a snapshot of the run.\n"
         ".TP\n.I $XDG_STATE_HOME/zeltrona/window\n"
         "The window's size, place and fullscreen as it was left; it opens so again.\n"
         ".TP\n.I $XDG_PICTURES_DIR/zeltrona\\-YYYYMMDD\\-HHMMSS.png\n"
         "A screenshot, written by " + roff(keys_of(Action::Screenshot)) + ": the picture in its palette, "
         "without the text over it (\\fI~/Pictures\\fR, or the folder \\fIuser\\-dirs.dirs\\fR names, when "
         "\\fBXDG_PICTURES_DIR\\fR is not set).\n";
    m += ".SH ENVIRONMENT\n"
         "The window reads these; the headless run and \\fB\\-\\-check\\fR read none.\n";
    for (int i = 0; i < kEnvironmentDocCount; ++i)
        m += ".TP\n.B " + roff(kEnvironmentDocs[i].names) + "\n" + roff(sentence(kEnvironmentDocs[i].meaning)) + "\n";
    m += ".PP\nThe window library reads its other variables as it always does.\n";
    m += ".SH EXIT STATUS\n";
    for (int i = 0; i < kExitStatusDocCount; ++i)
        m += ".TP\n.B " + roff(kExitStatusDocs[i].status) + "\n" + roff(sentence(kExitStatusDocs[i].meaning)) + "\n";
    m += ".SH EXAMPLES\n"
         ".TP\n.B zeltrona \\-\\-fullscreen\nPlay on the whole screen.\n"
         ".TP\n.B zeltrona \\-\\-headless \\-\\-keys win.keys \\-\\-trace trace.jsonl\n"
         "Play a key script as fast as the machine computes and write the state after every frame.\n";
    m += ".SH BUGS\n"
         "Report them on the game's page, \\fI" + roff_path(url) + "\\fR, with the recording of a game that shows "
         "the fault (\\fB\\-\\-record\\fR \\fIFILE\\fR): it replays the same on any machine, in the window "
         "with \\fB\\-\\-replay\\fR and headless with \\fB\\-\\-keys\\fR.\n"
         ".PP\n"
         "The game keeps its rules and timing as they were made, odd corners included: a change would alter "
         "every recorded game.\n";
    // .BR alternates bold and roman between its arguments, so the name is bold and "(1)," is not.
    m += ".SH SEE ALSO\n"
         ".BR tiled (1),\n"
         "to edit the level with the extension under \\fI" + roff_path(dataDir) + "/tiled\\fR;\n"
         "the game's page, \\fI" + roff_path(url) + "\\fR.\n";
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's name and four values make 5; OUT makes 6.
    if (argc != 5 && argc != 6) {
        std::fputs("usage: zd_manpage VERSION DATE DATADIR URL [OUT]\n", stderr);
        return 2;
    }
    const std::string text = page(argv[1], argv[2], argv[3], argv[4]);
    // A null name stands for standard output, and decides below whether the stream is closed or
    // only flushed.
    const char* const name = argc == 6 ? argv[5] : nullptr;
    std::FILE* out = name ? std::fopen(name, "w") : stdout;
    if (!out) {
        std::perror(name);
        return 1;
    }
    // A short write is remembered instead of returned at once, so that the file is still closed.
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Written data may sit in the buffer until now, so a full disk can first show at the close or
    // flush. That call stands first in the condition so that it runs even when the write has
    // already failed.
    if ((name ? std::fclose(out) : std::fflush(out)) != 0 || !ok) {
        std::perror(name ? name : "stdout");
        return 1;
    }
    return 0;
}
