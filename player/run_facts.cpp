/*
 * Turns a run's facts into words: format_timer feeds end_line, which feeds recording_header, and
 * assisted decides which of two run lines the header gets.
 */
#include "player/run_facts.h"

#include <cstdio>

std::string format_timer(long frames) {
    if (frames < 0) frames = 0;
    // Half the divisor is added so that the division rounds to nearest: 4 frames give (400 + 35) /
    // 70 = 6, shown as 0:00.06, where plain division would give 5.
    const long hundredths = (frames * 100 + kFramesPerSecond / 2) / kFramesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

bool assisted(const RunFacts& f) {
    return f.paused || f.quickloaded || f.rewound || f.speed != 100 || f.watched || f.fromColumn >= 0;
}

std::string end_line(const RunFacts& f) {
    const std::string time = format_timer(f.frames) + ", " + std::to_string(f.frames) + (f.frames == 1 ? " frame" : " frames");
    if (f.end) return std::string(f.end) + " in " + time;
    return "stopped at " + time;
}

std::string recording_header(const RunFacts& f) {
    std::string help;
    auto add = [&](const std::string& what) { help += (help.empty() ? "" : ", ") + what; };
    // These tests must match those in assisted one for one, or a run could be called assisted with
    // nothing between the brackets.
    if (f.paused) add("pause");
    if (f.quickloaded) add("quickload");
    if (f.rewound) add("rewind");
    if (f.speed != 100) add("speed " + std::to_string(f.speed) + " %");
    if (f.watched) add("watch");
    if (f.fromColumn >= 0) add("from column " + std::to_string(f.fromColumn));
    std::string text = kRecordingTitle;
    text += assisted(f) ? "# run: assisted (" + help + ")\n" : "# run: unassisted\n";
    text += "# time: " + end_line(f) + "\n";
    if (f.data.fingerprint != 0) text += data_name_line(f.data);
    if (f.fromColumn >= 0) text += from_column_line(f.fromColumn);  // so it replays from there
    return text;
}
