#include "commands.h"

int runLoad(const Arguments&) { return usageError("load is not available yet"); }
