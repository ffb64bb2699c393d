/*
 * Wraps libspeex narrow band, with separate encoder and decoder states, each holding its own bit
 * buffer. The Begin calls make them and the End calls or destructor free them. Each End call
 * returns at once when nothing is open, so repeated calls do nothing more.
 */
#include "SpeexCodec.h"

#include <cstring>

namespace qdbench {

SpeexCodec::~SpeexCodec() {
    EndEncode();
    EndDecode();
}

std::string SpeexCodec::Name() const {
    return enhancement_ ? "Speex NB 8k, enhancement on" : "Speex NB 8k, enhancement off";
}

bool SpeexCodec::BeginEncode(int inputRate) {
    if (inputRate != 8000) return false;
    EndEncode();
    encoder_ = speex_encoder_init(&speex_nb_mode);
    int quality = kQuality;
    speex_encoder_ctl(encoder_, SPEEX_SET_QUALITY, &quality);
    speex_encoder_ctl(encoder_, SPEEX_GET_BITRATE, &bitRate_);
    // Bytes per 20 ms frame, with bits rounded up: 8000 bit/s gives 160 bits, so 20 bytes.
    frameBytes_ = (bitRate_ / 50 + 7) / 8;
    speex_bits_init(&encodeBits_);
    return true;
}

void SpeexCodec::EncodeFrame(const int16_t* samples, uint8_t* frame) {
    spx_int16_t in[160];
    std::memcpy(in, samples, sizeof in);
    // Resetting per frame keeps each frame's bits apart from the previous one's.
    speex_bits_reset(&encodeBits_);
    speex_encode_int(encoder_, in, &encodeBits_);
    // Zeroing first leaves any unused tail bytes at zero.
    std::memset(frame, 0, static_cast<size_t>(frameBytes_));
    speex_bits_write(&encodeBits_, reinterpret_cast<char*>(frame), frameBytes_);
}

void SpeexCodec::EndEncode() {
    if (!encoder_) return;
    speex_bits_destroy(&encodeBits_);
    speex_encoder_destroy(encoder_);
    encoder_ = nullptr;
}

void SpeexCodec::BeginDecode() {
    EndDecode();
    decoder_ = speex_decoder_init(&speex_nb_mode);
    int enh = enhancement_ ? 1 : 0;
    speex_decoder_ctl(decoder_, SPEEX_SET_ENH, &enh);
    speex_bits_init(&decodeBits_);
}

int SpeexCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) {
    for (int i = 0; i < count; ++i) {
        if (lost[i]) {
            // A null bit buffer asks the decoder to conceal from its own state.
            speex_decode_int(decoder_, nullptr, out + 160 * i);
        } else {
            speex_bits_read_from(&decodeBits_, reinterpret_cast<const char*>(frames + i * frameBytes_), frameBytes_);
            speex_decode_int(decoder_, &decodeBits_, out + 160 * i);
        }
    }
    return 160 * count;
}

void SpeexCodec::EndDecode() {
    if (!decoder_) return;
    speex_bits_destroy(&decodeBits_);
    speex_decoder_destroy(decoder_);
    decoder_ = nullptr;
}

} // namespace qdbench
