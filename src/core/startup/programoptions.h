#pragma once
// The options of the program nelo itself, as its --help, its manual page and
// the package's documentation show them.

#include "core/common/programdeclaration.h"

ProgramDeclaration neloProgram();
