// The programming tool for DALI LED drivers, on the computer's serial ports.

#include "startup/programentry.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv, [] { return LinkSeams::real(); });
}
