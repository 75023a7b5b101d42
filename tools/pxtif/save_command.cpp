#include "commands.h"

int runSave(const Arguments&) { return usageError("save is not available yet"); }
