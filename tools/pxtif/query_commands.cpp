#include "commands.h"

int runInfo(const Arguments&) { return usageError("info is not available yet"); }
int runPages(const Arguments&) { return usageError("pages is not available yet"); }
int runComment(const Arguments&) { return usageError("comment is not available yet"); }
