/*
 * Gives the LZMA decoder the coded-strip reader's calls by way of DecoderStreamCodec.
 */
#include "load/lzma_reader.h"

#include "lzma/lzma_decoder.h"
#include "load/decoder_stream_codec.h"

namespace pxtif {

const StreamCodec lzmaStreamCodec = DecoderStreamCodec<LzmaDecoder, lzmaDecodeInit, lzmaDecode, lzmaDecodeEnd>::codec;

}  // namespace pxtif
