/*
 * Decodes one WebP frame in a single call, straight into the caller's rows. The frame's header is
 * read first and its size checked against the strip's, so that libwebp gets the memory only once
 * the frame is known to fit. Each way out returns a WebpStrip whose state tells how the decode
 * went, and rows stays 0 on the paths that leave before any data is decoded.
 */
#include "webp/webp_decoder.h"

#include <webp/decode.h>

namespace pxtif {

WebpStrip webpDecodeStrip(const uint8_t* bytes, uint32_t size, int32_t samples, int32_t width, int32_t maxRows,
                          uint8_t* rows, int32_t rowStride) {
    WebpStrip strip;
    WebPBitstreamFeatures features;
    const VP8StatusCode header = WebPGetFeatures(bytes, size, &features);
    if (header != VP8_STATUS_OK) {
        strip.state = header == VP8_STATUS_NOT_ENOUGH_DATA ? CodedStreamState::inputEnded : CodedStreamState::damaged;
        return strip;
    }
    strip.width = static_cast<uint32_t>(features.width);
    strip.height = static_cast<uint32_t>(features.height);
    // The width must match exactly, while the height may fall short of maxRows. The product is
    // taken in 64 bits so that a large width cannot overflow before it meets rowStride.
    if (features.width != width || features.height > maxRows || (samples != 3 && samples != 4) ||
        int64_t{samples} * width > rowStride) {
        strip.state = CodedStreamState::damaged;
        return strip;
    }
    // A frame of 4096 x 4096 comes to exactly 64 MiB and still passes.
    if (int64_t{features.width} * features.height * 4 > webpLargestFrameBytes) {
        strip.state = CodedStreamState::noMemory;
        return strip;
    }
    WebPDecBuffer output;
    if (!WebPInitDecBuffer(&output)) {
        strip.state = CodedStreamState::damaged;
        return strip;
    }
    output.colorspace = samples == 4 ? MODE_RGBA : MODE_RGB;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = rows;
    output.u.RGBA.stride = rowStride;
    // The last row needs only its pixels, not a full stride: 10 rows of 100 RGB pixels at stride
    // 304 need 304 * 9 + 300 = 3036 bytes.
    output.u.RGBA.size = static_cast<size_t>(rowStride) * static_cast<size_t>(features.height - 1) +
                         static_cast<size_t>(samples) * static_cast<size_t>(width);
    // The incremental decoder, so that a frame cut short still gives the rows its bytes reach.
    WebPIDecoder* decoder = WebPINewDecoder(&output);
    if (decoder == nullptr) {
        strip.state = CodedStreamState::noMemory;
        return strip;
    }
    const VP8StatusCode status = WebPIUpdate(decoder, bytes, size);
    int lastRow = 0;
    // Asked before the decoder is deleted, since the count of finished rows is kept in it.
    WebPIDecodedArea(decoder, nullptr, nullptr, nullptr, &lastRow);
    WebPIDelete(decoder);
    if (status == VP8_STATUS_OK) {
        strip.state = CodedStreamState::ended;
        strip.rows = features.height;
    } else {
        strip.state = status == VP8_STATUS_SUSPENDED ? CodedStreamState::inputEnded
                      : status == VP8_STATUS_OUT_OF_MEMORY ? CodedStreamState::noMemory
                                                           : CodedStreamState::damaged;
        strip.rows = lastRow > 0 ? lastRow : 0;
    }
    WebPFreeDecBuffer(&output);
    return strip;
}

}  // namespace pxtif
