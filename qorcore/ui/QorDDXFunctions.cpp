/*
 * Moves values between dialog controls and variables, in the direction given by
 * m_bSaveAndValidate. Each exchange returns at once when an earlier one has failed, so the user
 * sees one message for the first bad entry. PrepareCtrl must come before Fail, which puts the
 * focus on the control found last. The Scan functions write their result only after all checks
 * have passed, which is what lets a variable keep its value on bad input.
 */
#include "qorcore/ui/QorDDXFunctions.h"

#include "platform/Prompts.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QWidget>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

int QorDDXFunctions::editBoxDigits = 8;

namespace {

// The class library reads at most 400 characters of a control's text.
constexpr int kMaxTextLength = 400;

void ShowInvalid(const char* text)
{
    QorPrompts::Instance().MessageBox(QorLang[QString::fromLatin1(text)], QString(),
                                      Prompt::MB_OK | Prompt::MB_ICONWARNING);
}

// The cut counts UTF-16 units and comes before the conversion. The result is UTF-8, so it can hold
// more bytes than the limit when the text is not plain ASCII.
std::string Latin1Text(const QString& text)
{
    return text.left(kMaxTextLength).toStdString();
}

size_t SkipBlanks(const std::string& s, size_t at)
{
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])))
        ++at;
    return at;
}

// A whole integer with blanks around it, in [low, high]; a leading '-' only when allowed.
bool ScanWholeInteger(const QString& text, long long low, long long high, bool allowMinus, long long& value)
{
    // For " 42 " parsing starts at index 1 and ends at 3, and skipping the last blank reaches the
    // size, 4. "12.5" stops at the point and is refused. The minus sign needs its own test because
    // "-0" would otherwise parse as 0 and pass the range check for unsigned values.
    const std::string s = Latin1Text(text);
    size_t at = SkipBlanks(s, 0);
    if (at < s.size() && s[at] == '+')
        ++at;
    else if (!allowMinus && at < s.size() && s[at] == '-')
        return false;
    long long parsed = 0;
    const auto [end, error] = std::from_chars(s.data() + at, s.data() + s.size(), parsed);
    if (error != std::errc() || end == s.data() + at)
        return false;
    if (SkipBlanks(s, size_t(end - s.data())) != s.size())
        return false;
    // Parsing in long long leaves room above both target types, so 4294967296 is refused here
    // instead of wrapping to 0 in an unsigned int.
    if (parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace

QString QorDDXFunctions::FormatDouble(double value)
{
    // Returning a fixed text also keeps a tiny negative value from being shown as zero with a
    // minus sign.
    if (prec(value, editBoxDigits) == 0.0)
        return QStringLiteral("0.0");
    QString text = QorFormat(QStringLiteral("%.*f"), editBoxDigits, AdjustDoubleForRounding(value));
    if (text.size() > kMaxTextLength - 1)
        text.truncate(kMaxTextLength - 1);
    // "12.00000000" is cut back to "12." and gets one zero again. Without a decimal point, as when
    // editBoxDigits is 0, nothing is trimmed, or "100" would become "1".
    if (text.contains(QLatin1Char('.'))) {
        qsizetype end = text.size();
        while (end > 1 && text.at(end - 1) == QLatin1Char('0'))
            --end;
        text.truncate(end);
        if (text.endsWith(QLatin1Char('.')))
            text.append(QLatin1Char('0'));
    }
    return text;
}

bool QorDDXFunctions::ScanDouble(const QString& text, double& value)
{
    const std::string s = Latin1Text(text);
    size_t at = SkipBlanks(s, 0);
    // "%lf" takes a leading '+', which from_chars does not.
    if (at + 1 < s.size() && s[at] == '+' && s[at + 1] != '-' && s[at + 1] != '+')
        ++at;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(s.data() + at, s.data() + s.size(), parsed);
    // from_chars accepts "inf" and "nan", so they are refused here; a number too large for a
    // double, such as 1e999, is reported through error.
    if (error != std::errc() || end == s.data() + at || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool QorDDXFunctions::ScanInt(const QString& text, int& value)
{
    long long parsed = 0;
    if (!ScanWholeInteger(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true, parsed))
        return false;
    value = int(parsed);
    return true;
}

bool QorDDXFunctions::ScanUnsigned(const QString& text, unsigned int& value)
{
    long long parsed = 0;
    if (!ScanWholeInteger(text, 0, std::numeric_limits<unsigned int>::max(), false, parsed))
        return false;
    value = unsigned(parsed);
    return true;
}

// precision only selects the type that value points to and does not affect the decimals shown. A
// pointer to a float passed with anything but 6 would have a whole double written over it. On
// saving, number is not used; on showing, value is only tested for null.
void QorDDXFunctions::AfxTextFloatFormatQor(QorDataExchange& dx, int controlId, void* value, double number,
                                            int precision)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(controlId);
    if (!control || !value)
        return;
    if (dx.m_bSaveAndValidate) {
        double parsed = 0.0;
        if (!ScanDouble(QorDataExchange::ControlText(*control), parsed)) {
            ShowInvalid(kParseRealText);
            dx.Fail();
            return;
        }
        if (precision == 6)
            *static_cast<float*>(value) = float(parsed);
        else
            *static_cast<double*>(value) = parsed;
    } else {
        QorDataExchange::SetControlText(*control, FormatDouble(number));
    }
}

void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, float& value)
{
    AfxTextFloatFormatQor(dx, controlId, &value, double(value), 6);
}

void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, double& value)
{
    AfxTextFloatFormatQor(dx, controlId, &value, value, 15);
}

void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, double& value, int digits)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(controlId);
    if (!control)
        return;
    if (dx.m_bSaveAndValidate) {
        double parsed = 0.0;
        if (!ScanDouble(QorDataExchange::ControlText(*control), parsed)) {
            ShowInvalid(kParseRealText);
            dx.Fail();
            return;
        }
        value = parsed;
    } else {
        // A negative count is raised to 0, since printf rules treat a negative precision as if
        // none was given and print six decimals. Zeros are kept: 2.5 with three digits gives
        // "2.500".
        QorDataExchange::SetControlText(*control, QorFormat(QStringLiteral("%.*f"), digits < 0 ? 0 : digits, value));
    }
}

void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, int& value)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(controlId);
    if (!control)
        return;
    if (dx.m_bSaveAndValidate) {
        // The variable can be passed directly because ScanInt leaves it alone on failure.
        if (!ScanInt(QorDataExchange::ControlText(*control), value)) {
            ShowInvalid(kParseIntText);
            dx.Fail();
        }
    } else {
        QorDataExchange::SetControlText(*control, QString::number(value));
    }
}

void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, unsigned int& value)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(controlId);
    if (!control)
        return;
    if (dx.m_bSaveAndValidate) {
        if (!ScanUnsigned(QorDataExchange::ControlText(*control), value)) {
            ShowInvalid(kParseUnsignedText);
            dx.Fail();
        }
    } else {
        QorDataExchange::SetControlText(*control, QString::number(value));
    }
}

// Any text is accepted, so this overload cannot fail the exchange, and the length limit of the
// numeric scans does not apply.
void QorDDXFunctions::DDX_TextQor(QorDataExchange& dx, int controlId, QString& value)
{
    if (dx.Failed())
        return;
    QWidget* control = dx.PrepareCtrl(controlId);
    if (!control)
        return;
    if (dx.m_bSaveAndValidate)
        value = QorDataExchange::ControlText(*control);
    else
        QorDataExchange::SetControlText(*control, value);
}
