// The texts of the result codes.
#include "qdclip/ClipError.h"

const char* ClipErrorText(ClipError code) {
    switch (code) {
    case CLIPERR_NONE:
        return "No error";
    case CLIPERR_NOMEMORY:
        return "Out of memory";
    case CLIPERR_UNSUPPORTED:
        return "Not supported by this file";
    case CLIPERR_IO:
        // A failed read or write too; a reader meets it most for bytes that are no clip.
        return "Unknown file format";
    case CLIPERR_BADVERSION:
        return "Unknown file version";
    case CLIPERR_BADREVISION:
        return "Unknown file revision";
    case CLIPERR_OPEN:
        return "Could not open file";
    case CLIPERR_NOCHUNK:
        return "Chunk not found";
    case CLIPERR_NOINTERLEAVER:
        return "Unknown interleaver";
    case CLIPERR_END:
        return "End of data";
    default:
        return "Unknown error";
    }
}
