/*
 * Instantiates the shared decoder adapter with Zstd's init, decode and end functions.
 */
#include "load/zstd_reader.h"

#include "zstd/zstd_decoder.h"
#include "load/decoder_stream_codec.h"

namespace pxtif {

const StreamCodec zstdStreamCodec = DecoderStreamCodec<ZstdDecoder, zstdDecodeInit, zstdDecode, zstdDecodeEnd>::codec;

}  // namespace pxtif
