#pragma once
// The workers of the two lighting-profile pages: constant lumen output
// (bank 5) and smart timer dim (bank 6).

#include "threadreadclocurretntime.h"
#include "threadreadcloinfo.h"
#include "threadreadstdparameters.h"
#include "threadwritecloinfo.h"
#include "threadwriteclotime.h"
#include "threadwritestddata.h"
