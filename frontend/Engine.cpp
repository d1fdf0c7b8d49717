#include "frontend/Engine.h"

Engine E;
