/*
 * Implements the checked formatter. FormatMessageArgs walks the format text, copies plain runs,
 * parses each conversion into a Spec and hands it with the next argument to Formatter. Formatter
 * renders it through snprintf or, for texts, by copying. Formatter owns the output and the
 * argument cursor, so every conversion, width star and precision star takes arguments strictly in
 * order, and all output is cut at the character limit. FormatArg supplies each integer widened
 * from its own recorded width and signedness.
 */
#include "core/MessageFormat.h"

#include <algorithm>
#include <cstdio>

std::int64_t FormatArg::AsSigned() const {
    // A 64-bit value needs no extension; a shift by 64 would be undefined.
    if (m_bytes >= 8) return static_cast<std::int64_t>(m_bits);
    // Example: a 16-bit -2 is shifted up by 48 and arithmetically back down, giving -2 again.
    const unsigned shift = static_cast<unsigned>(64 - 8 * m_bytes);
    // Sign-extend from the argument's own width, as printf's promotion would.
    return static_cast<std::int64_t>(m_bits << shift) >> shift;
}

std::uint64_t FormatArg::AsUnsigned() const {
    if (m_bytes >= 8) return m_bits;
    // A negative value narrower than int reaches printf promoted to int.
    if (m_signed && m_bytes < 4 && AsSigned() < 0) return static_cast<std::uint32_t>(AsSigned());
    // The value masked to its own width: an int -1 becomes 4294967295, as %u prints it.
    return m_bits & ((std::uint64_t{1} << (8 * m_bytes)) - 1);
}

namespace {

// One conversion (such as "%-5d") as written, already checked.
struct Spec {
    // flags keeps the flag characters as written, plus a '-' added for a negative star width;
    // width and precision stay -1 when absent.
    std::string flags;
    int width = -1;
    int precision = -1;
    int shortness = 0; // 1 for h, 2 for hh
    char conversion = 0;
};

class Formatter {
public:
    Formatter(std::size_t maxChars, std::span<const FormatArg> args) : m_max(maxChars), m_args(args) {}

    // Formatting stops once the limit is reached.
    bool Full() const { return m_out.size() >= m_max; }
    // Cuts to the room left; Append is the only writer, so the output never exceeds m_max and the
    // subtraction cannot wrap.
    void Append(const char* text, std::size_t n) { m_out.append(text, std::min(n, m_max - m_out.size())); }
    // Arguments are handed out once each, in order; null after the last.
    const FormatArg* Next() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }
    std::string Take() { return std::move(m_out); }

    // Widths and precisions beyond what can be shown are pointless and only cost time.
    int Clamp(long long value) const {
        return static_cast<int>(std::min<long long>(value, static_cast<long long>(m_max) + 1));
    }

    void Convert(const Spec& spec, const FormatArg& arg);

private:
    template <class T>
    void Print(const Spec& spec, const char* length, T value);

    std::size_t m_max;
    std::span<const FormatArg> m_args;
    std::size_t m_next = 0;
    std::string m_out;
};

template <class T>
void Formatter::Print(const Spec& spec, const char* length, T value) {
    std::string format = "%" + spec.flags;
    if (spec.width >= 0) format += std::to_string(spec.width);
    if (spec.precision >= 0) format += "." + std::to_string(spec.precision);
    format += length;
    format += spec.conversion;
    // The first call only measures; a non-positive count (empty output or an encoding error)
    // appends nothing.
    const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
    if (needed <= 0) return;
    // One extra byte for snprintf's terminating zero.
    std::string text(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    Append(text.data(), static_cast<std::size_t>(needed));
}

void Formatter::Convert(const Spec& spec, const FormatArg& arg) {
    switch (spec.conversion) {
    case 'd':
    case 'i': {
        std::int64_t v = arg.AsSigned();
        // h and hh narrow the value as printf would: with hh, 300 prints as 44.
        if (spec.shortness == 1) v = static_cast<short>(v);
        if (spec.shortness == 2) v = static_cast<signed char>(v);
        Print(spec, "ll", static_cast<long long>(v));
        return;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
        std::uint64_t v = arg.AsUnsigned();
        if (spec.shortness == 1) v = static_cast<unsigned short>(v);
        if (spec.shortness == 2) v = static_cast<unsigned char>(v);
        Print(spec, "ll", static_cast<unsigned long long>(v));
        return;
    }
    case 'c':
        // Only the low byte is printed as the character.
        Print(spec, "", static_cast<int>(static_cast<unsigned char>(arg.AsUnsigned())));
        return;
    case 's': {
        // A null text prints as "(null)", six characters.
        const char* text = arg.TextData() ? arg.TextData() : "(null)";
        std::size_t length = arg.TextData() ? arg.TextLength() : 6;
        if (spec.precision >= 0) length = std::min(length, static_cast<std::size_t>(spec.precision));
        // The text goes in whole or cut, never through a length that its owner did not give.
        const std::size_t shown = std::min(length, m_max);
        // Padding is counted against the shown, possibly cut, length.
        const std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > shown
                                    ? static_cast<std::size_t>(spec.width) - shown
                                    : 0;
        const bool left = spec.flags.find('-') != std::string::npos;
        if (!left) Append(std::string(pad, ' ').c_str(), pad);
        Append(text, shown);
        if (left) Append(std::string(pad, ' ').c_str(), pad);
        return;
    }
    case 'p':
        Print(spec, "", const_cast<const void*>(arg.AsPointer()));
        return;
    default:
        // Only floating conversions reach here, since Fits admits nothing else to Convert.
        Print(spec, "", arg.AsFloating());
        return;
    }
}

bool Fits(char conversion, FormatArg::Kind kind) {
    switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'c':
        return kind == FormatArg::Kind::Integer;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return kind == FormatArg::Kind::Floating;
    case 's':
        return kind == FormatArg::Kind::Text;
    case 'p':
        // A text may also be printed by its address.
        return kind == FormatArg::Kind::Pointer || kind == FormatArg::Kind::Text;
    default:
        return false;
    }
}

// The zero check is needed because strchr also finds the terminating zero of its set.
bool IsConversion(char c) { return c != 0 && std::strchr("diuoxXcfFeEgGaAsp", c) != nullptr; }

// A width or precision written as digits; absurd lengths saturate instead of overflowing.
long long ReadDigits(const char*& p) {
    long long v = 0;
    while (*p >= '0' && *p <= '9') v = std::min<long long>(v * 10 + (*p++ - '0'), 1LL << 40);
    return v;
}

} // namespace

std::string FormatMessageArgs(std::size_t maxChars, const char* format, std::span<const FormatArg> args) {
    Formatter out(maxChars, args);
    // A null format gives an empty text.
    if (format == nullptr) return {};
    const char* p = format;
    while (*p != '\0' && !out.Full()) {
        if (*p != '%') {
            const char* end = std::strchr(p, '%');
            // Copies the run up to the next '%' or the end in one Append.
            const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
            out.Append(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        // %% writes one percent sign and takes no argument.
        if (*p == '%') {
            out.Append("%", 1);
            ++p;
            continue;
        }
        Spec spec;
        bool usable = true;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) spec.flags += *p++;
        // A star width takes the next argument before the value, as in printf; a negative one
        // turns into left alignment.
        if (*p == '*') {
            ++p;
            const FormatArg* w = out.Next();
            if (w == nullptr || w->GetKind() != FormatArg::Kind::Integer) {
                usable = false;
            } else {
                long long v = w->AsSigned();
                if (v < 0) {
                    spec.flags += '-';
                    v = -v;
                }
                spec.width = out.Clamp(v);
            }
        } else if (*p >= '0' && *p <= '9') {
            spec.width = out.Clamp(ReadDigits(p));
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const FormatArg* w = out.Next();
                if (w == nullptr || w->GetKind() != FormatArg::Kind::Integer) {
                    usable = false;
                } else {
                    const long long v = w->AsSigned();
                    // A negative star precision counts as none, as in printf.
                    spec.precision = v < 0 ? -1 : out.Clamp(v);
                }
            } else {
                spec.precision = out.Clamp(ReadDigits(p));
            }
        }
        // Length modifiers say how the caller passed the value; the argument itself knows that here.
        if (*p == 'h') {
            spec.shortness = 1;
            if (*++p == 'h') {
                spec.shortness = 2;
                ++p;
            }
        } else {
            while (*p != '\0' && std::strchr("lLjztq", *p) != nullptr) ++p;
        }
        // At the end of the format this is the zero byte: the partial conversion is written out
        // and the loop stops at its next check.
        spec.conversion = *p;
        if (!IsConversion(spec.conversion)) {
            // Unknown or missing conversion (and %n): shown as written, consuming nothing more.
            out.Append(start, static_cast<std::size_t>(p - start));
            continue;
        }
        ++p;
        const FormatArg* arg = out.Next();
        // The argument is used up even when it does not fit, so later conversions keep their
        // places: "%d of %s" with two texts gives "%d of " followed by the second text.
        if (!usable || arg == nullptr || !Fits(spec.conversion, arg->GetKind())) {
            out.Append(start, static_cast<std::size_t>(p - start));
            continue;
        }
        out.Convert(spec, *arg);
    }
    return out.Take();
}
