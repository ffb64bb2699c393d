// printf-style formatting of message texts, bounded and checked against the arguments at run time: each
// conversion takes the next argument only when its kind fits (an integer for d i u o x X c, a floating value
// for f F e E g G a A, a text for s, a pointer or text for p). A conversion without a fitting argument, an
// unknown conversion and %n are written out as they stand, so that no argument is ever read as another type.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
public:
    enum class Kind { Integer, Floating, Text, Pointer };

    template <std::integral T>
    FormatArg(T value) // NOLINT: implicit on purpose, one per argument
            : m_kind(Kind::Integer), m_bits(static_cast<std::uint64_t>(value)), m_bytes(sizeof(T)),
              m_signed(std::is_signed_v<T>) {}
    template <std::floating_point T>
    FormatArg(T value) : m_kind(Kind::Floating), m_floating(static_cast<double>(value)) {}
    FormatArg(const char* text) : m_kind(Kind::Text), m_text(text), m_length(text ? std::strlen(text) : 0) {}
    FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}
    FormatArg(const std::string& text) : m_kind(Kind::Text), m_text(text.c_str()), m_length(text.size()) {}
    FormatArg(std::string_view text) : m_kind(Kind::Text), m_text(text.data()), m_length(text.size()) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>) FormatArg(T* pointer)
            : m_kind(Kind::Pointer), m_pointer(static_cast<const volatile void*>(pointer)) {}
    FormatArg(std::nullptr_t) : m_kind(Kind::Pointer) {}

    Kind GetKind() const { return m_kind; }
    // The integer as a signed or unsigned value of its own width, widened.
    std::int64_t AsSigned() const;
    std::uint64_t AsUnsigned() const;
    double AsFloating() const { return m_floating; }
    // Null for a null text.
    const char* TextData() const { return m_text; }
    std::size_t TextLength() const { return m_length; }
    const volatile void* AsPointer() const { return m_kind == Kind::Text ? m_text : m_pointer; }

private:
    Kind m_kind;
    std::uint64_t m_bits = 0;
    std::size_t m_bytes = 0;
    bool m_signed = false;
    double m_floating = 0;
    const char* m_text = nullptr;
    std::size_t m_length = 0;
    const volatile void* m_pointer = nullptr;
};

// At most maxChars characters of the formatted text.
std::string FormatMessageArgs(std::size_t maxChars, const char* format, std::span<const FormatArg> args);

template <class... Args>
std::string FormatMessageText(std::size_t maxChars, const char* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatMessageArgs(maxChars, format, std::span<const FormatArg>(list, sizeof...(Args)));
}
