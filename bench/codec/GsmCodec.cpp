/*
 * Wraps libgsm with one state for encoding and another for decoding, each made by its Begin call
 * and freed by its End call or the destructor. Decoding keeps the last good 33-byte frame and the
 * current run of losses across DecodeBlock calls, so concealment carries over block boundaries.
 */
#include "GsmCodec.h"

#include <cstring>

namespace qdbench {

GsmCodec::~GsmCodec() {
    EndEncode();
    EndDecode();
}

bool GsmCodec::BeginEncode(int inputRate) {
    // Only 8000 Hz input is accepted; any other rate fails before a state is made.
    if (inputRate != 8000) return false;
    EndEncode();
    encoder_ = gsm_create();
    return encoder_ != nullptr;
}

void GsmCodec::EncodeFrame(const int16_t* samples, uint8_t* frame) {
    gsm_signal in[160];
    std::memcpy(in, samples, sizeof in);
    gsm_encode(encoder_, in, frame);
}

void GsmCodec::EndEncode() {
    if (encoder_) gsm_destroy(encoder_);
    encoder_ = nullptr;
}

void GsmCodec::BeginDecode() {
    EndDecode();
    decoder_ = gsm_create();
    haveLast_ = false;
    lostRun_ = 0;
}

int GsmCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) {
    for (int i = 0; i < count; ++i) {
        int16_t* o = out + 160 * i;
        if (!lost[i]) {
            std::memcpy(last_, frames + 33 * i, sizeof last_);
            haveLast_ = true;
            lostRun_ = 0;
            gsm_decode(decoder_, last_, o);
            continue;
        }
        ++lostRun_;
        // A loss before any good frame since BeginDecode gives silence.
        if (!haveLast_) {
            std::memset(o, 0, 160 * sizeof(int16_t));
            continue;
        }
        gsm_byte copy[33];
        std::memcpy(copy, last_, sizeof copy); // gsm_decode takes a non-const frame
        gsm_decode(decoder_, copy, o);
        // First loss in a row: shift 0, output as decoded; third: shift 2, so a decoded 1000
        // becomes 250; from the sixteenth on every sample is zero.
        const int shift = lostRun_ - 1; // halved per further lost frame
        for (int n = 0; n < 160; ++n) o[n] = static_cast<int16_t>(shift >= 15 ? 0 : o[n] / (1 << shift));
    }
    return 160 * count;
}

void GsmCodec::EndDecode() {
    if (decoder_) gsm_destroy(decoder_);
    decoder_ = nullptr;
}

} // namespace qdbench
