#pragma once
// The workers of the two lighting-profile pages: constant lumen output
// (bank 5) and smart timer dim (bank 6).

#include "addon/threadreadclocurretntime.h"
#include "addon/threadreadcloinfo.h"
#include "addon/threadreadstdparameters.h"
#include "addon/threadwritecloinfo.h"
#include "addon/threadwriteclotime.h"
#include "addon/threadwritestddata.h"
