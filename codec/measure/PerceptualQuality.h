// Perceived quality of decoded speech against its input, by a perceptual model. Both signals pass a
// telephone handset's receive filter and are brought to one listening level; the decoded one is
// lined up in time. Their 32 ms spectra, grouped into half-Bark bands, are compensated for the
// codec's fixed frequency response and slow gain changes, mapped to loudness and compared band by
// band. A difference within a dead zone of a tenth of the smaller loudness counts for nothing; the
// rest counts twice: as a symmetric disturbance, and as an asymmetric one that counts only what the
// codec added (noise, clicks, buzz), not what it left out. Both are aggregated over split-second
// intervals, then over the file, and mapped to a listening-quality score: about 4.5 for no audible
// difference, about 1 for speech that is lost or drowned in noise.
#pragma once

#include <cstdint>
#include <vector>

namespace qdcodec {

// The model's free constants, calibrated on the development speech (bench/README.md): the dead
// zone and the asymmetry's offset so that the peer codecs and our earlier tables fall in the order
// listeners put them, the two weights by least squares on their listening-quality figures.
struct PerceptualParameters {
    double deadZone = 0.1;           // loudness differences within this part of the smaller count for nothing
    double asymmetryOffsetDb = 40.0; // band power added to both sides of the asymmetry ratio, dB above the
                                     // threshold in quiet: additions to near-silence count by their loudness
    double asymmetryExponent = 1.2;
    double asymmetryFloor = 3.0; // added-power factors below this count for nothing
    double asymmetryCeiling = 12.0;
    double responseLimitDb = 6.0; // the compensation of the codec's frequency response
    double intervalNorm = 6.0;    // over the frames of a split-second interval
    double symmetricWeight = 1.4; // disturbance to score
    double asymmetricWeight = 0.235;
};

struct PerceptualOptions {
    // decoded[n + delay] is compared with reference[n] for the delay in this range that lines the
    // two waveforms up best.
    int minDelay = 0;
    int maxDelay = 480;
    PerceptualParameters model;
};

// The listening-quality scale: the raw score (4.5 less the weighted disturbances, unbounded below)
// through a logistic function that approaches 1, the bottom of a listener's scale, for speech lost
// altogether or buried in noise, and is close to the raw score from 3 upwards.
double ListeningQuality(double raw);

inline const double kPerceptualTop = ListeningQuality(4.5);

struct PerceptualResult {
    double score = kPerceptualTop; // ListeningQuality(raw)
    double raw = 4.5;              // 4.5 - symmetric and asymmetric disturbance, weighted
    double symmetric = 0.0;        // aggregated disturbances
    double asymmetric = 0.0;
    int delay = 0; // the delay used
};

PerceptualResult PerceptualQuality(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                   const PerceptualOptions& options = {});

// The mean over files, as listening tests average over their samples.
struct PerceptualMean {
    double score = 0.0;
    double symmetric = 0.0;
    double asymmetric = 0.0;
    int files = 0;
    void Add(const PerceptualResult& r) {
        score += r.score;
        symmetric += r.symmetric;
        asymmetric += r.asymmetric;
        ++files;
    }
    void Add(const PerceptualMean& m) {
        score += m.score;
        symmetric += m.symmetric;
        asymmetric += m.asymmetric;
        files += m.files;
    }
    double Score() const { return files ? score / files : 0.0; }
};

} // namespace qdcodec
