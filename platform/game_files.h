// Where the machine reads the files the game names: a folder, or files held
// in memory. Chosen before a run; the game's calls (open_text("1.pln", 1),
// load_image_file) are the same for both, and so is every byte they read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

// Files by name: the game's name, or the name the source gives it.
using HeldFiles = std::map<std::string, std::string, std::less<>>;
using FileNames = std::map<std::string, std::string, std::less<>>;

struct GameFileSource {
    std::string folder;               // "" for the current folder
    const HeldFiles* held = nullptr;  // when set, the files are these and no folder is read
    // The name a file has in the folder or among the held files, where it is
    // not the game's own (a level of a pack keeps its 1.pln under another).
    const FileNames* names = nullptr;
};
// What is pointed to must outlive the reading.
extern GameFileSource gameFileSource;

// One text file open under its number. Its bytes come from between `next`
// and `end`: the bytes held in memory, or the piece last read from the disk.
struct TextFile {
    std::FILE* file = nullptr;  // on the disk
    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    const char* name = nullptr;  // where it is, as its messages name it
    int fieldsRead = 0;
    bool open = false;
    bool ended = false;  // a byte 26 or the real end was met
};

// Closes both text files, as the program's end does.
void close_text_files();
