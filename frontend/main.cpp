/*
 * Starts the engine and returns runEngine's result as the program's exit status.
 */
#include "frontend/Engine.h"

int main() { return runEngine(); }
