// What the host can tell about a TIFF file by itself, so that a refusal by the filter can name its
// cause: whether the header is whole, whether the chain's directories lie inside the file, and the
// compression of a page. Reads at most the header and the directories up to the page asked for.
#pragma once

#include <cstdint>
#include <string>

namespace pxhost {

enum class TiffHeader { classic, bigTiff, notTiff, tooShort };

struct TiffProbe {
    TiffHeader header = TiffHeader::notTiff;
    uint64_t fileSize = 0;
    // Where the chain breaks off before the page asked for: the offset of a directory that lies
    // (partly) past the end of the file, or 0 when every directory walked lies inside it.
    uint64_t directoryPastEnd = 0;
    int32_t pagesWalked = 0;   // directories read whole, up to the page asked for
    uint32_t compression = 0;  // of the page asked for (or the last one read), 0 when unknown
    uint32_t photometric = 0;  // its PhotometricInterpretation, likewise; 0 also when absent
};

TiffProbe probeTiff(const std::string& path, int32_t page);

// The name of a TIFF compression, "compression N" for numbers it does not know.
std::string compressionNameOf(uint32_t compression);
// True for the compressions the filter reads.
bool filterReadsCompression(uint32_t compression);

}  // namespace pxhost
