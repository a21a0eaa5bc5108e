// The game core's globals: the map, the actors and the counters every frame
// reads and writes. All zero before the level is loaded.
#pragma once

#include <string>

#include "platform/platform.h"

constexpr int kMapCols = 201;
constexpr int kMapRows = 9;
constexpr int kLastCol = kMapCols - 1;
constexpr int kBottomRow = kMapRows - 1;  // the floor
constexpr int kMaxLifts = 10;
constexpr int kMaxWalkers = 10;

enum ObjectCode : int16 {
    Empty = 0,
    PlayerLeft = 1,
    PlayerRight = 2,
    Lift = 3,
    Block = 4,
    Plain = 5,
    Hazard = 6,
    Prize = 7,
    Spring = 8,
    WalkerLeft = 9,
    WalkerRight = 10,
};

// Indexed [column][row], the order the level files list them in.
using TileLayer = int16[kMapCols][kMapRows];
using ObjectLayer = int16[kMapCols][kMapRows];

struct LiftRecord {
    int16 col = 0;
    int16 row = 0;
    int16 rowStep = 0;  // +1 travelling down, -1 up
};

struct WalkerRecord {
    int16 col = 0;
    int16 row = 0;
    int16 colStep = 0;  // +1 travelling right, -1 left
};

struct GameState {
    int16 playerCol = 0;
    int16 playerRow = 0;
    int16 stepCol = 0;
    int16 stepRow = 0;
    int16 lives = 0;
    int16 cameraCol = 0;
    int16 cameraRow = 0;
    int16 cameraStep = 0;
    TileLayer tileLayer = {};
    ObjectLayer objectLayer = {};
    int16 walkerLast = 0;
    int16 liftLast = 0;
    int16 prizesLeft = 0;
    LiftRecord lifts[kMaxLifts] = {};
    WalkerRecord walkers[kMaxWalkers] = {};
};

struct PlayerState {
    int16 facing = 0;  // also the code written for the player: 1 left, 2 right
    int16 jumpFrames = 0;
    int16 gravityTick = 0;
    std::string lastKey;
};

struct LiftState {
    int16 liftCursor = 0;
    int16 liftTick = 0;
};

struct WalkerState {
    int16 walkerCursor = 0;
};

extern GameState game;
extern PlayerState player;
extern LiftState liftState;
extern WalkerState walkerState;

// The closing text when the game has ended, for whoever records the run.
extern const char* closingText;

inline bool on_map(int col, int row) { return col >= 0 && col < kMapCols && row >= 0 && row < kMapRows; }
