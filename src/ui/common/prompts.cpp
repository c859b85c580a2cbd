/*
 * Defines the prompt interface's virtual destructor, once, outside the header.
 */
#include "ui/common/prompts.h"

Prompts::~Prompts() = default;
