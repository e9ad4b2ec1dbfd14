#pragma once
// The one printf-style formatter of the library. Format strings keep their C form ("%s", "%.16e", "%5.2f",
// "%I64d"), but every argument carries its own type, so a wrong pairing never reads past the argument list:
// integers print with their own width and signedness, a number given to %s prints as text, a string given to a
// numeric conversion prints as the string. Numbers always use the C locale, whatever the user's locale.
//
// Conversions: d i u x X o c s S e E f F g G a A p %, flags "-+ #0", width, precision, '*' for either, and the
// length modifiers h hh l ll L q j z t I I32 I64 (accepted and ignored: the argument's own type decides).
// A conversion without an argument left is copied to the result as written, so the fault is visible.
#include <QString>
#include <QChar>
#include <QStringView>
#include <QByteArray>

#include <QLatin1StringView>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace QorFormatDetail {

// One formatted argument, held by value or by reference to the caller's text (which outlives the call).
struct Arg
{
    enum class Kind { Signed, Unsigned, Double, Char, Utf16, Utf8, Latin1, Wide, Pointer, None };

    Kind kind = Kind::None;
    int size = 0;  // bytes of the integer type (for %u/%x of negative values)
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    const void* p = nullptr;
    qsizetype length = -1;  // for texts given with a length; -1: NUL-terminated

    Arg() = default;

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> &&
                                               !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>, int> = 0>
    Arg(T v) : kind(Kind::Signed), size(sizeof(T)), i(v), u(static_cast<std::uint64_t>(v))
    {
    }

    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
                                               !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
                                               !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>, int> = 0>
    Arg(T v) : kind(Kind::Unsigned), size(sizeof(T)), i(static_cast<std::int64_t>(v)), u(v)
    {
    }

    template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    Arg(T v) : Arg(static_cast<std::underlying_type_t<T>>(v))
    {
    }

    Arg(bool v) : kind(Kind::Signed), size(sizeof(int)), i(v ? 1 : 0), u(v ? 1 : 0) {}
    Arg(char v) : kind(Kind::Char), size(1), i(static_cast<unsigned char>(v)), u(static_cast<unsigned char>(v)) {}
    Arg(wchar_t v) : kind(Kind::Char), size(sizeof(wchar_t)), i(v), u(static_cast<std::uint64_t>(v)) {}
    Arg(char16_t v) : kind(Kind::Char), size(2), i(v), u(v) {}
    Arg(char32_t v) : kind(Kind::Char), size(4), i(v), u(v) {}
    Arg(QChar v) : kind(Kind::Char), size(2), i(v.unicode()), u(v.unicode()) {}
    Arg(float v) : kind(Kind::Double), d(v) {}
    Arg(double v) : kind(Kind::Double), d(v) {}
    Arg(long double v) : kind(Kind::Double), d(static_cast<double>(v)) {}

    Arg(const QString& s) : kind(Kind::Utf16), p(s.constData()), length(s.size()) {}
    Arg(QStringView s) : kind(Kind::Utf16), p(s.data()), length(s.size()) {}
    Arg(QLatin1StringView s) : kind(Kind::Latin1), p(s.data()), length(s.size()) {}
    Arg(const QByteArray& s) : kind(Kind::Utf8), p(s.constData()), length(s.size()) {}
    Arg(const std::string& s) : kind(Kind::Utf8), p(s.data()), length(static_cast<qsizetype>(s.size())) {}
    Arg(std::string_view s) : kind(Kind::Utf8), p(s.data()), length(static_cast<qsizetype>(s.size())) {}
    Arg(const std::wstring& s) : kind(Kind::Wide), p(s.data()), length(static_cast<qsizetype>(s.size())) {}
    Arg(const char* s) : kind(Kind::Utf8), p(s) {}
    Arg(const wchar_t* s) : kind(Kind::Wide), p(s) {}
    Arg(char* s) : kind(Kind::Utf8), p(s) {}
    Arg(wchar_t* s) : kind(Kind::Wide), p(s) {}
    Arg(std::nullptr_t) : kind(Kind::Pointer) {}

    // Any other pointer prints with %p (or as a number); it is never read through.
    template <typename T, std::enable_if_t<!std::is_same_v<std::remove_cv_t<T>, char> &&
                                               !std::is_same_v<std::remove_cv_t<T>, wchar_t>, int> = 0>
    Arg(T* v) : kind(Kind::Pointer), size(sizeof(void*)), p(static_cast<const void*>(v))
    {
    }
};

QString Format(const QString& format, const Arg* args, int count);

}  // namespace QorFormatDetail

// Formats like the C library's swprintf, in the C locale, into a QString.
template <typename... Args>
QString QorFormat(const QString& format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return QorFormatDetail::Format(format, nullptr, 0);
    } else {
        // One full expression, so that any text converted for an argument lives until formatting is done.
        return QorFormatDetail::Format(
            format, std::array<QorFormatDetail::Arg, sizeof...(Args)>{QorFormatDetail::Arg(args)...}.data(),
            static_cast<int>(sizeof...(Args)));
    }
}

// Reads a number the way the C library's sscanf "%lf" and "%d" do, in the C locale: leading blanks are skipped,
// the longest leading number is read and the rest ignored. True when a number was read; value is left unchanged
// otherwise. An integer outside the range of int is refused rather than wrapped.
bool QorReadDouble(const QString& text, double& value);
bool QorReadInt(const QString& text, int& value);
