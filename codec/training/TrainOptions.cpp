/*
 * Parses qdtrain's command line with getopt_long, driven by a table of rules; each rule names a
 * long option, says whether it takes a value and gives a function that stores that value in
 * Options. ParseOptions builds getopt's option array from the table, so that each value getopt
 * returns indexes straight back into its rule. Once all options are read, stray arguments and the
 * combination of values are checked. The result is -1 to go on, 0 after --help and 2 after a usage
 * error.
 */
#include "TrainOptions.h"

#include <getopt.h>

#include <cstdio>
#include <iterator>
#include <sstream>
#include <vector>

#include "OptionValue.h"

namespace qdcodec::training {
namespace {

// Printed to stderr after any usage error, and to stdout ahead of kHelp.
constexpr char kUsage[] =
    "usage: qdtrain --out FILE.cpp [--sounds DIR] [--languages en,es,it] [--hold-every 10]\n"
    "               [--iterations 6] [--lloyd-iterations 10] [--level-weighting 0.5] [--threads 8]\n"
    "               [--code-emphasis 0] [--zero-mean] [--limit N] [--seed 1] [--start TABLES.cpp]\n"
    "               [--against TABLES.cpp]\n"
    "       qdtrain --evaluate TABLES.cpp [--against TABLES.cpp] [--sounds DIR] [--languages en,es,it]\n"
    "               [--threads 8]\n";

constexpr char kHelp[] = "\n"
                         "  --out FILE.cpp           where the trained tables are written\n"
                         "  --evaluate TABLES.cpp    measure these tables on the validation files, no training\n"
                         "  --start TABLES.cpp       train from these tables instead of seeded random ones\n"
                         "  --against TABLES.cpp     compare the result with these tables, file by file\n"
                         "  --sounds DIR             the root of the recorded speech\n"
                         "  --languages LIST         the languages trained and measured, comma-separated\n"
                         "  --hold-every N           every N-th file per language is held aside for validation\n"
                         "  --limit N                files per language, for quick trials (0: all)\n"
                         "  --iterations N           training iterations\n"
                         "  --lloyd-iterations N     gain training steps per iteration\n"
                         "  --level-weighting W      subframe errors weighed by (energy + E)^-W\n"
                         "  --code-emphasis MU       the last basis vectors tilted by 1 - MU z^-1\n"
                         "  --zero-mean              the last basis vectors lose their mean first\n"
                         "  --seed N                 the random start and the gain restarts\n"
                         "  --threads N              worker threads (part of the result)\n"
                         "  --help                   this text\n";

// One option: its name, whether it takes a value, and what it sets (false after a message).
struct OptionRule {
    const char* name;
    // getopt's required_argument or no_argument, passed through unchanged.
    int hasArg;
    // Gets the option's name for its messages; a false return makes ParseOptions end with Usage().
    bool (*apply)(Options& opt, const char* name, const char* value);
};

// Rules that set one field of the options from the value.
template <auto Field>
bool Number(Options& opt, const char* name, const char* value) {
    // The member pointer lets one function serve every numeric field of Options, whatever its
    // type.
    return ReadOptionNumber("qdtrain", name, value, opt.*Field);
}
template <auto Field>
bool Text(Options& opt, const char*, const char* value) {
    // Kept as given; a repeated option overwrites the earlier value.
    opt.*Field = value;
    return true;
}
template <auto Field>
bool CorpusNumber(Options& opt, const char* name, const char* value) {
    return ReadOptionNumber("qdtrain", name, value, opt.corpus.*Field);
}

bool Sounds(Options& opt, const char*, const char* value) {
    opt.corpus.sounds = value;
    return true;
}

bool Languages(Options& opt, const char*, const char* value) {
    // Replaces the default list rather than adding to it. For example, "en,,es" gives "en", "" and
    // "es", "en," gives only "en", and an empty value leaves the list empty.
    opt.corpus.languages.clear();
    std::stringstream ss(value);
    for (std::string l; std::getline(ss, l, ',');) opt.corpus.languages.push_back(l);
    return true;
}

bool ZeroMean(Options& opt, const char*, const char*) {
    opt.zeroMean = true;
    return true;
}

// The position of each rule fixes the value getopt returns for it, so the order matters only
// through that index.
const OptionRule kRules[] = {
    {"sounds", required_argument, Sounds},
    {"languages", required_argument, Languages},
    {"hold-every", required_argument, CorpusNumber<&CorpusOptions::holdEvery>},
    {"iterations", required_argument, Number<&Options::iterations>},
    {"lloyd-iterations", required_argument, Number<&Options::lloydIterations>},
    {"threads", required_argument, Number<&Options::threads>},
    {"limit", required_argument, CorpusNumber<&CorpusOptions::limit>},
    {"level-weighting", required_argument, Number<&Options::levelWeighting>},
    {"code-emphasis", required_argument, Number<&Options::codeEmphasis>},
    {"zero-mean", no_argument, ZeroMean},
    {"seed", required_argument, Number<&Options::seed>},
    {"out", required_argument, Text<&Options::out>},
    {"start", required_argument, Text<&Options::start>},
    {"evaluate", required_argument, Text<&Options::evaluate>},
    {"against", required_argument, Text<&Options::against>},
};
constexpr int kRuleCount = static_cast<int>(std::size(kRules));
// Placed after the last rule so that it never collides with a rule's value.
constexpr int kHelpOption = kRuleCount + 1; // getopt's value of rule i is i + 1

// Returns the exit status of a usage error, so callers can return it directly.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// The options' combination: something to do, and values that make sense.
int CheckOptions(const Options& opt) {
    if (opt.out.empty() && opt.evaluate.empty()) {
        std::fprintf(stderr, "qdtrain: --out or --evaluate is needed\n");
        return Usage();
    }
    // A hold-every below 2 is refused. Zero iterations is allowed, and the run then only reports
    // its initial tables.
    if (opt.corpus.holdEvery < 2 || opt.threads < 1 || opt.iterations < 0) {
        std::fprintf(stderr, "qdtrain: --hold-every takes 2 or more, --threads 1 or more, --iterations 0 or more\n");
        return Usage();
    }
    return -1;
}

} // namespace

int ParseOptions(int argc, char** argv, Options& opt) {
    std::vector<option> options;
    // Rule i is given the value i + 1, so 0 never stands for a rule.
    for (int i = 0; i < kRuleCount; ++i) options.push_back({kRules[i].name, kRules[i].hasArg, nullptr, i + 1});
    options.push_back({"help", no_argument, nullptr, kHelpOption});
    // The all-zero entry ends the array, as getopt_long requires.
    options.push_back({nullptr, 0, nullptr, 0});
    // The empty short-option string means only long options are accepted.
    for (int o, index = 0; (o = getopt_long(argc, argv, "", options.data(), &index)) != -1;) {
        if (o == kHelpOption) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        // This catches getopt's '?' for an unknown option or a missing value, which lies above
        // every rule's value while the table stays this short.
        if (o < 1 || o > kRuleCount) return Usage(); // getopt has said why
        const OptionRule& rule = kRules[o - 1];
        if (!rule.apply(opt, rule.name, optarg)) return Usage();
    }
    // getopt moves non-options to the end of argv, so any that remain start at optind; only the
    // first is named.
    if (optind < argc) {
        std::fprintf(stderr, "qdtrain: unexpected argument '%s'\n", argv[optind]);
        return Usage();
    }
    // Checked only after every option is read, so the order of options on the line doesn't matter.
    return CheckOptions(opt);
}

} // namespace qdcodec::training
