#pragma once
// The workers of the two lighting-profile pages: constant lumen output
// (bank 5) and smart timer dim (bank 6).

#include "core/addon/threadreadclocurretntime.h"
#include "core/addon/threadreadcloinfo.h"
#include "core/addon/threadreadstdparameters.h"
#include "core/addon/threadwritecloinfo.h"
#include "core/addon/threadwriteclotime.h"
#include "core/addon/threadwritestddata.h"
