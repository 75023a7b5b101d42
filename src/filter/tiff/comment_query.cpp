#include "pxtif/filter.h"

int32_t fltComment(CommentBlock* /*request*/) { return 0; }
