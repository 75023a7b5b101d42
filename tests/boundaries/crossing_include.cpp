// The filter including a fax library internal: must not compile with the filter's include roots.
#include "fax_bit_reader.h"
