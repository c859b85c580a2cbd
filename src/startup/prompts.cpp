/*
 * Gives the Prompts destructor its default body, out of line.
 */
#include "prompts.h"

Prompts::~Prompts() = default;
