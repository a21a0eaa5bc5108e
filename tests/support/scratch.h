// Scratch folders for tests, removed afterwards.
#pragma once

#include <string>

class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;

  private:
    std::string dir_;
};

// A scratch folder that is the current folder while it lives, as the game
// reads its files from there.
class ScratchDir : public Scratch {
  public:
    ScratchDir();
    ~ScratchDir();
    using Scratch::path;
    const std::string& path() const { return dir(); }

  private:
    std::string previous_;
};
