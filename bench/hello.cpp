// The yardstick of the headless run's start: a C++ "hello", built and
// linked as the game is.
#include <iostream>

int main() { std::cout << "hello" << std::endl; }
