#include "pxtif/filter.h"

int32_t fltInfo(InfoBlock* /*request*/) { return 0; }
