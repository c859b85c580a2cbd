/*
 * Defines the defaulted destructor of Prompts here, out of line.
 */
#include "common/prompts.h"

Prompts::~Prompts() = default;
