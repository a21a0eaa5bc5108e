/*
 * Plays the real game frame by frame and searches for presses that take one prize after another
 * until it ends with "well done". The game lives in globals, so a candidate is a snapshot that is
 * restored before a frame is tried and saved again afterwards. Presses go into a tree of steps
 * linked by parent index; once the game is won, walking back from the last step gives the key
 * script. A prize once taken is settled: the search does not return to an earlier one for a better
 * route.
 */
#include "tools/zdtool/solve.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/fnv.h"
#include "run/game.h"
#include "run/run_state.h"
#include "run/level_files.h"
#include "run/run_files.h"

namespace zd {
namespace {

// The values index kPressName, so both lists keep the same order. None stands for a frame without
// a key and is left out of the script.
enum Press : std::uint8_t { None, Right, Left, Up };
const char* const kPressName[] = {"", "right", "left", "up"};
// Upper limit of states kept per frame. With four presses each, a frame tries at most 640
// children.
constexpr int kBeam = 160;
constexpr int kPerPlace = 3;

// The snapshot is shared, so copying nodes between next, beam and best copies a pointer and not a
// game state. history is -1 for the starting state, and a lower score is better.
struct Node {
    std::shared_ptr<Snapshot> state;
    int history;  // index into the press tree
    int score;
};

// frame counts from the start of the game, not of the current prize. A parent is added before its
// children, so its index is smaller; -1 ends the chain.
struct Step {
    int parent;
    int frame;
    Press press;
};

// Start-up as the headless run goes with an empty key script: a space
// ends the title after its first note. Frames are then run one by one.
const KeyScript kNoKeys;
SessionOptions session;

void start_solving() {
    reset_run();
    use_virtual_host();
    session.replay = &kNoKeys;
    begin_session(session);
    start_game();
}

// One frame of the game loop. Returns false when the game ended in it.
bool run_frame(Press press) {
    // The key is queued before the step, so that this very frame can read it.
    if (press == Right) push_key(Key{0, kScanRight});
    if (press == Left) push_key(Key{0, kScanLeft});
    if (press == Up) push_key(Key{0, kScanUp});
    try {
        step_frame();
    } catch (const ProgramExit&) {
        return false;
    }
    return true;
}

// Two states with equal keys are taken for the same future, so whatever steers the game has to be
// mixed in; the random state is here because equal positions could otherwise part later. A hash
// collision only loses a candidate, as a win is still proved by playing it.
std::uint64_t state_key() {
    std::uint64_t h = kFnv64Basis;
    auto mix = [&](std::uint64_t v) { h = fnv1a64_word(v, h); };
    mix(static_cast<std::uint16_t>(game.playerCol));
    mix(static_cast<std::uint16_t>(game.playerRow));
    mix(static_cast<std::uint16_t>(player.facing));
    mix(static_cast<std::uint16_t>(player.jumpFrames));
    mix(player.lastKey.size() > 1 ? static_cast<unsigned char>(player.lastKey[1]) : player.lastKey.size());
    mix(static_cast<std::uint16_t>(game.lives));
    mix(machine.randomState);
    for (const auto& column : game.objectLayer)
        for (int16 cell : column) mix(static_cast<std::uint16_t>(cell));
    return h;
}

struct Goal {
    int col, row;
};

// Steps from each cell to the goal through the cells a player can move
// into; a block costs more, since it has to be pushed first.
using DistanceMap = std::vector<int>;

// The cost belongs to the cell being left, and the goal itself costs 0. A block beside the goal
// gets 8 and a free cell behind it 9, unless a way round is shorter. Cells with cost 0 are
// impassable and stay at kFar. Falling and jumping are ignored, so the result is a hint for
// scoring, not a route.
DistanceMap distances_to(const Goal& goal) {
    constexpr int kFar = 1 << 20;
    DistanceMap dist(static_cast<std::size_t>(kCols) * kRows, kFar);
    // Column by column; the lookup in solve_level uses the same formula.
    auto at = [](int c, int r) { return static_cast<std::size_t>(c) * kRows + r; };
    std::vector<std::pair<int, int>> queue{{goal.col, goal.row}};
    dist[at(goal.col, goal.row)] = 0;
    // Small costs: a plain repeated relaxation is quick enough for 1809 cells.
    for (bool changed = true; changed;) {
        changed = false;
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                const int code = game.objectLayer[c][r];
                const int cost = code <= 3 || code == Prize || code == WalkerLeft || code == WalkerRight ? 1
                                 : code == Block ? 8 : 0;
                if (!cost) continue;
                int best = dist[at(c, r)];
                const int around[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
                for (const auto& n : around)
                    if (n[0] >= 0 && n[0] < kCols && n[1] >= 0 && n[1] < kRows)
                        best = std::min(best, dist[at(n[0], n[1])] + cost);
                if (best < dist[at(c, r)]) {
                    dist[at(c, r)] = best;
                    changed = true;
                }
            }
    }
    return dist;
}

}  // namespace

int solve_level(const GameData& data, const std::string& keysPath, int frames, std::ostream& log) {
    const LevelFiles level = read_level_files(data);
    const GameDataInUse playing(data);
    // Prizes already reported in the log. The bool of the same name inside the search is a
    // different variable.
    bool taken[kCols][kRows] = {};
    start_solving();
    std::vector<Step> tree;
    auto root = std::make_shared<Snapshot>();
    save_snapshot(*root);
    Node best{root, -1, 0};
    int frame = 0;
    bool won = false;

    while (!won) {
        restore_snapshot(*best.state);
        // The next goal is the leftmost prize still in the map.
        Goal goal{-1, -1};
        for (int c = 0; c < kCols && goal.col < 0; ++c)
            for (int r = 0; r < kRows && goal.col < 0; ++r)
                if (game.objectLayer[c][r] == Prize) goal = {c, r};
        if (goal.col < 0) {
            log << "zdtool: no prize left to take, and the game has not ended\n";
            return 1;
        }
        std::vector<Node> beam{best};
        bool reached = false;
        const int livesAtStart = game.lives;
        const int prizesAtStart = game.prizesLeft;
        const DistanceMap dist = distances_to(goal);
        for (int depth = 1; depth <= frames && !reached; ++depth) {
            std::vector<Node> next;
            // New for each depth, so only states of the same frame are compared.
            std::unordered_set<std::uint64_t> seen;
            for (const Node& node : beam) {
                for (Press press : {None, Right, Left, Up}) {
                    restore_snapshot(*node.state);
                    const bool going = run_frame(press);
                    // Any prize counts, even if it is not the goal the scores steer towards.
                    const bool taken = game.prizesLeft < prizesAtStart;
                    // A game that ended in any way but a win is a dead end.
                    if (!going && !(closingText && std::string(closingText) == "well done")) continue;
                    if (going && !taken && !seen.insert(state_key()).second) continue;
                    tree.push_back({node.history, frame + depth, press});
                    auto state = std::make_shared<Snapshot>();
                    save_snapshot(*state);
                    const int dc = std::abs(game.playerCol - goal.col), dr = std::abs(game.playerRow - goal.row);
                    const int away = dist[static_cast<std::size_t>(game.playerCol) * kRows + game.playerRow];
                    // Each lost life costs as much as 40 steps: 12 steps away with one life lost
                    // scores 52. A cell the map cannot reach falls back to 1000 plus the plain
                    // distance, so 3 columns and 2 rows off gives 1005.
                    const int score = std::min(away, 1000 + dc + dr) + 40 * (livesAtStart - game.lives);
                    Node child{state, static_cast<int>(tree.size()) - 1, score};
                    if (taken || !going) {
                        best = child;
                        reached = true;
                        won = !going;
                        frame += depth;
                        break;
                    }
                    next.push_back(child);
                }
                if (reached) break;
            }
            if (reached) break;
            // Stable, so equal scores keep their order and a repeated run finds the same script.
            std::stable_sort(next.begin(), next.end(), [](const Node& a, const Node& b) { return a.score < b.score; });
            beam.clear();
            // A player rising from a spring, a lift or a block and one falling
            // past the same cell have different futures: keep some of each.
            std::map<std::tuple<int, int, bool>, int> perPlace;
            for (const Node& n : next) {
                // Nodes do not store the position, so the state has to be loaded to read it.
                restore_snapshot(*n.state);
                int& count = perPlace[{game.playerCol, game.playerRow, player.jumpFrames > 0}];
                if (count >= kPerPlace) continue;
                ++count;
                beam.push_back(n);
                if (static_cast<int>(beam.size()) >= kBeam) break;
            }
            // The first surviving child of a frame is never a duplicate, so the beam is empty only
            // when every press ended the game without a win.
            if (beam.empty()) break;
        }
        if (!reached) {
            std::vector<Node> last = beam;
            for (std::size_t i = 0; i < last.size() && i < 12; ++i) {
                restore_snapshot(*last[i].state);
                log << "  still searching at column " << game.playerCol << " row " << game.playerRow << "\n";
            }
            log << "zdtool: no way found to the prize at column " << goal.col << " row " << goal.row << " within "
                << frames << " frames\n";
            return 1;
        }
        restore_snapshot(*best.state);
        // The prize taken may not be the goal, so the level's first map is compared with the
        // current one to log the right cell.
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r)
                if (level.object[c][r] == Prize && game.objectLayer[c][r] != Prize && !taken[c][r]) {
                    taken[c][r] = true;
                    goal = {c, r};
                }
        log << "prize at column " << goal.col << " row " << goal.row << " taken in frame " << frame << ", "
            << game.lives << " lives left\n";
    }

    std::vector<Step> path;
    // The tree is kept across prizes, so one walk back covers the whole game.
    for (int i = best.history; i >= 0; i = tree[i].parent) path.push_back(tree[i]);
    std::reverse(path.begin(), path.end());
    std::string script = "# A winning key script: the game ends with \"well done\" in frame " +
                         std::to_string(frame) + ". Found by zdtool solve.\n# FRAME KEY\n";
    for (const Step& s : path)
        if (s.press != None) script += std::to_string(s.frame) + " " + kPressName[s.press] + "\n";
    int error = 0;
    if (!keysPath.empty() && !write_whole_file(keysPath, script.data(), script.size(), error))
        throw std::runtime_error(keysPath + ": cannot be written: " + std::strerror(error));
    log << (won ? "the level is won" : "the level is not won") << " after " << frame << " frames\n";
    return won ? 0 : 1;
}

}  // namespace zd
