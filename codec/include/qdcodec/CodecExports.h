// The seven exports of CodecInterface.h as one set of slots, with the table that binds them by name
// (plat::BindExports), for every caller that loads a plug-in.
#pragma once

#include <array>

#include "plat/exports.h"
#include "qdcodec/CodecInterface.h"

namespace qdcodec {

// Whether a plug-in may lack FreeEncoder and FreeDecoder: the encoder does without them, a caller that
// checks a plug-in does not.
enum class FreeExports { kRequired, kOptional };

// Each slot is null until bound.
struct CodecExports {
    Compression_NameFn* compressionName = nullptr;
    InitEncoderFn* initEncoder = nullptr;
    EncodeFn* encode = nullptr;
    FreeEncoderFn* freeEncoder = nullptr;
    InitDecoderFn* initDecoder = nullptr;
    DecodeFn* decode = nullptr;
    FreeDecoderFn* freeDecoder = nullptr;

    std::array<plat::Export, 7> Table(FreeExports frees = FreeExports::kRequired) {
        const bool freesOptional = frees == FreeExports::kOptional;
        return {plat::ExportSlot("Compression_Name", compressionName),
                plat::ExportSlot("InitEncoder", initEncoder),
                plat::ExportSlot("Encode", encode),
                plat::ExportSlot("FreeEncoder", freeEncoder, freesOptional),
                plat::ExportSlot("InitDecoder", initDecoder),
                plat::ExportSlot("Decode", decode),
                plat::ExportSlot("FreeDecoder", freeDecoder, freesOptional)};
    }
};

} // namespace qdcodec
