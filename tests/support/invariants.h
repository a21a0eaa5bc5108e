// What must hold after every frame of any level: every actor record in use
// stands inside the map and the unused ones stay zero.
#pragma once

#include <string>

// "" when all is well, else what is wrong.
std::string actor_fault();
