// The ten descriptive text tags, by comment kind 0 to 9; the save side writes the same ten.
#pragma once

#include <cstdint>

namespace pxtif {

constexpr uint16_t commentTagFor[10] = {
    315,    // 0 Artist
    33432,  // 1 Copyright
    306,    // 2 DateTime
    270,    // 3 ImageDescription
    316,    // 4 HostComputer
    271,    // 5 Make
    272,    // 6 Model
    269,    // 7 DocumentName
    285,    // 8 PageName
    305,    // 9 Software
};

}  // namespace pxtif
