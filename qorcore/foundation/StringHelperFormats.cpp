// Formatted values and text made safe for other formats: byte counts, shortened texts, C names, HTML tables,
// XML text and the last system error.
#include "qorcore/foundation/StringHelper.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelperChars.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>

namespace {

// Turns values into display text and makes arbitrary text fit for XML, HTML or C names. The
// functions stand alone, except that the table writer passes its title and each cell through the
// escaping helper here. That writer builds the whole table in memory and hands it to the device in
// one write. Failures are reported in two ways: the table writer throws, while the system error
// lookup returns 0.
QString HtmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString StringHelper::PurifyXMLString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Working character by character means the ampersands of inserted entities are not escaped
    // again. Line breaks vanish, while a tab becomes a question mark, and so does each half of a
    // surrogate pair.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n')
            continue;
        if (u >= 32 && u <= 127) {
            switch (u) {
            case u'&': out += QStringLiteral("&amp;"); break;
            case u'<': out += QStringLiteral("&lt;"); break;
            case u'>': out += QStringLiteral("&gt;"); break;
            case u'\'': out += QStringLiteral("&apos;"); break;
            case u'"': out += QStringLiteral("&quot;"); break;
            default: out.append(c);
            }
        } else {
            out.append(QLatin1Char('?'));
        }
    }
    return out;
}

// Each divisor equals the limit of the branch before it, so every larger unit starts at 1: 1023
// stays in bytes, 1024 gives 1 kB and 1536 gives 1.5 kB.
QString StringHelper::FormatNumBytes(unsigned long long bytes)
{
    if (bytes < 1024ULL)
        return QorFormat(QStringLiteral("%I64u %s"), bytes, QorLang[QStringLiteral("bytes")]);
    if (bytes < 1048576ULL)
        return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1024.0, QorLang[QStringLiteral("kB")]);
    if (bytes < 1048576000ULL)
        return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1048576.0, QorLang[QStringLiteral("MB")]);
    return QorFormat(QStringLiteral("%0.2f %s"), double(bytes) / 1048576000.0, QorLang[QStringLiteral("GB")]);
}

QString StringHelper::LimitStringLengthUsingEllipsesInTheMiddle(const QString& text, unsigned long maximum)
{
    if (text.isNull())
        return QString();
    if (static_cast<unsigned long long>(text.size()) <= maximum)
        return text;
    if (maximum > 4) {
        // Three places go to the dots and the rest is halved, rounding down: a maximum of 11 keeps
        // 4 + 3 + 4 characters, while 10 keeps 3 + 3 + 3. At 4 or less there is no room for dots
        // with text on both sides, so the text is simply cut.
        const qsizetype k = qsizetype((maximum - 3) / 2);
        return text.left(k) + QStringLiteral("...") + text.right(k);
    }
    return text.left(qsizetype(maximum));
}

void StringHelper::MakeStringValidCFunctionName(QString& text, QChar replacement)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Digits are kept except in first place, so 2nd pt with the replacement _ becomes _nd_pt.
        // The length is unchanged, and different names can become equal: a b and a-b both give
        // a_b.
        if (textchars::IsAsciiLetter(c) || c == u'$' || (i > 0 && textchars::IsAsciiDigit(c)))
            continue;
        text[i] = replacement;
    }
}

int StringHelper::WriteHTMLTable(const CStringArray& lines, QIODevice& file)
{
    // The first line is the title, so there must be at least one; the lines after it become rows.
    if (lines.IsEmpty())
        AfxThrowInvalidArgException();
    // Cells come from data (names, file paths), so they are escaped before they become markup.
    QString out = QorFormat(QStringLiteral("<br><p> <big><strong>%s</strong></big></p><div align=\"left\">"
                                           "<table border=\"%d\" cellpadding=\"%d\">\n"),
                            HtmlEscape(lines[0]), 1, 2);
    for (qint64 i = 1; i < lines.GetSize(); ++i) {
        out += QStringLiteral("<tr>");
        QString line = lines[i];
        for (;;) {
            qsizetype skip = 0;
            // Runs of separators are skipped as one, so an empty cell does not appear: a,,b, gives
            // two cells.
            while (skip < line.size() && (line[skip] == u',' || line[skip] == u'\n'))
                ++skip;
            line.remove(0, skip);
            qsizetype end = -1;
            for (qsizetype j = 0; j < line.size(); ++j) {
                if (line[j] == u',' || line[j] == u'\n') {
                    end = j;
                    break;
                }
            }
            // A cell counts only when a comma or line break ends it; this is also the way out of
            // the loop.
            if (end < 0)
                break;
            out += QorFormat(QStringLiteral("<td><p align=\"right\">%s</td>"), HtmlEscape(line.left(end)));
            line.remove(0, end);
        }
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table>\n");
    const QByteArray bytes = out.toUtf8();
    // A short write is treated as a failure just like an error result.
    if (file.write(bytes) != bytes.size())
        AfxThrowFileException(CFileException::genericException, errno);
    return 1;
}

int StringHelper::GetLastErrorString(QString& text)
{
    // Read errno before anything else, since later library calls may change it.
    const int code = errno;
    if (code == 0)
        return 0;
    char buffer[256];
    // This form of strerror_r returns the message and may leave the buffer unused, so only the
    // returned pointer is read.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
        return 0;
    text = QString::fromLocal8Bit(message);
    return 1;
}
