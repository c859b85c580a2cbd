#pragma once
// The options of nelo-simpty, as its --help and its manual page show them.

#include "core/common/programdeclaration.h"

ProgramDeclaration simptyProgram();
