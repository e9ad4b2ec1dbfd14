#include "qorcore/foundation/LeicaGSIProcessor.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <QRegularExpression>

namespace {

constexpr double kMetresPerInch = 0.0254;

// The sign and the data digits at the end of a word: the sign must be there and every digit a digit, so that a
// damaged word is refused instead of read as a wrong number. Up to 16 digits fit a 64-bit integer.
bool ReadSignedData(const QString& word, int dataWidth, qint64& value, QString* text = nullptr)
{
    if (word.size() < dataWidth + 1)
        return false;
    const QString data = word.right(dataWidth + 1);
    if (data[0] != QLatin1Char('+') && data[0] != QLatin1Char('-'))
        return false;
    qint64 magnitude = 0;
    for (qsizetype i = 1; i < data.size(); ++i) {
        if (data[i] < QLatin1Char('0') || data[i] > QLatin1Char('9'))
            return false;
        magnitude = magnitude * 10 + (data[i].unicode() - '0');
    }
    value = data[0] == QLatin1Char('-') ? -magnitude : magnitude;
    if (text)
        *text = data;
    return true;
}

// The C library's reading of a number: leading blanks, a sign, then digits up to the first other character.
int LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    int sign = 1;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        sign = text[i] == QLatin1Char('-') ? -1 : 1;
        ++i;
    }
    int value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9') && value < 100000; ++i)
        value = value * 10 + (text[i].unicode() - '0');
    return sign * value;
}

int DigitAt(const QString& word, qsizetype index)
{
    if (index >= word.size() || word[index] < QLatin1Char('0') || word[index] > QLatin1Char('9'))
        return 0;
    return word[index].unicode() - '0';
}

} // namespace

int LeicaGSIProcessor::Import(const QString& path, GSINamedVectorArray& points)
{
    QString error;
    return Import(path, points, error);
}

int LeicaGSIProcessor::Import(const QString& path, GSINamedVectorArray& points, QString& error)
{
    error.clear();
    TextFileContainer file;
    if (!file.LoadFromFile(path)) {
        error = QorFormat(QStringLiteral("Unable to open file: %s"), path);
        return 0;
    }
    // Read into a new array so that a file without a single point line leaves the caller's points in use.
    GSINamedVectorArray read;
    QString line;
    file.SeekToBegin();
    while (file.GetNextLine(line)) {
        if (line.isEmpty())
            continue;
        auto point = std::make_unique<GSINameVector>();
        if (ProcessGSI(line, *point))
            read.Add(std::move(point));
    }
    if (read.GetSize() == 0) {
        error = QorFormat(QStringLiteral("No GSI point line in %s"), path);
        return 0;
    }
    points.DeleteAll();
    points.Append(read);
    read.RemoveAllWithoutDeleting();
    return 1;
}

int LeicaGSIProcessor::ProcessGSI(const QString& line, GSINameVector& point)
{
    if (line.isEmpty())
        return 0;
    static const QRegularExpression blanks(QStringLiteral(" +"));
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);

    bool ok = !words.isEmpty();
    int width = 0;
    QString name;
    double horizontal = 0.0, vertical = 0.0, distance = 0.0, easting = 0.0, northing = 0.0, height = 0.0;
    bool angles = false, coordinates = false, byHand = false;
    if (ok) {
        const QString& first = words.first();
        qsizetype prefix = 0;
        if (first.startsWith(QLatin1String("*11"))) {
            width = 16;
            prefix = 3;
        } else if (first.startsWith(QLatin1String("11"))) {
            width = 8;
            prefix = 2;
        }
        ok = width > 0 && first.size() >= prefix + width;
        if (ok)
            name = RemoveLeadingZeros(first.right(width));
    }
    for (qsizetype i = 1; ok && i < words.size(); ++i) {
        const QString& word = words[i];
        const int index = DigitAt(word, 0) * 10 + DigitAt(word, 1);
        bool flag = false;
        byHand = false;
        switch (word.size() >= 2 ? index : -1) {
        case 21: ok = ParseAngle(word, width, horizontal); angles = true; break;
        case 22: ok = ParseAngle(word, width, vertical); angles = true; break;
        case 31: ok = ParseValue(word, width, distance, flag); byHand = flag; break;
        case 81: ok = ParseValue(word, width, easting, flag); coordinates = true; byHand = flag; break;
        case 82: ok = ParseValue(word, width, northing, flag); coordinates = true; byHand = flag; break;
        case 83: ok = ParseValue(word, width, height, flag); coordinates = true; byHand = flag; break;
        default: break;
        }
    }

    point.Clear();
    if (!ok)
        return 0;
    point.m_horizontalAngle = horizontal;
    point.m_verticalAngle = vertical;
    point.m_slopeDistance = distance / kMetresPerInch;
    point.m_easting = easting / kMetresPerInch;
    point.m_northing = northing / kMetresPerInch;
    point.m_height = height / kMetresPerInch;
    point.m_hasAngles = angles;
    point.m_hasCoordinates = coordinates;
    point.m_enteredByHand = byHand;
    point.m_name = name;
    return 1;
}

int LeicaGSIProcessor::ParseAngle(const QString& word, const int& dataWidth, double& degrees)
{
    degrees = 0.0;
    qint64 data = 0;
    QString text;
    if (word.size() < 6 || !ReadSignedData(word, dataWidth, data, &text))
        return 0;
    switch (LeadingNumber(word.mid(3, 3))) {
    case 22: case 32: case 322: degrees = double(data) / 100000.0 * 0.9; return 1;     // 400 gon
    case 23: case 33: case 323: degrees = double(data) / 100000.0; return 1;           // 360 degrees decimal
    case 24: case 34: case 324: degrees = SexagesimalToDecimal(text); return 1;        // 360 degrees sexagesimal
    case 25: case 325: degrees = double(data) / 17.77777777777778 / 10000.0; return 1; // 6400 mil
    default: return 0;
    }
}

int LeicaGSIProcessor::ParseValue(const QString& word, const int& dataWidth, double& metres, bool& flag)
{
    metres = 0.0;
    flag = false;
    qint64 data = 0;
    if (word.size() < 6 || !ReadSignedData(word, dataWidth, data))
        return 0;
    switch (DigitAt(word, 5)) {
    case 0: metres = double(data) / 1000.0; break;          // metre, last digit 1 mm
    case 1: metres = double(data) / 1000.0 * 0.3048; break; // foot, last digit 1/1000 ft
    case 6: metres = double(data) / 10.0 / 1000.0; break;   // metre, last digit 1/10 mm
    case 7: metres = double(data) / 10000.0 * 0.3048; break; // foot, last digit 1/10000 ft
    case 8: metres = double(data) / 100.0 / 1000.0; break;  // metre, last digit 1/100 mm
    default: return 0;
    }
    flag = word[4] == QLatin1Char('1');
    return 1;
}

double LeicaGSIProcessor::SexagesimalToDecimal(const QString& text)
{
    QString digits = text;
    double sign = 1.0;
    if (!digits.isEmpty() && (digits[0] == QLatin1Char('+') || digits[0] == QLatin1Char('-'))) {
        sign = digits[0] == QLatin1Char('-') ? -1.0 : 1.0;
        digits.remove(0, 1);
    }
    // The last five digits are minutes, seconds and tenths of a second; whatever stands before them (three digits
    // in the short word, more leading zeros in the long one) is the degrees.
    if (digits.size() < 5)
        digits = QString(5 - digits.size(), QLatin1Char('0')) + digits;
    const double degrees = digits.left(digits.size() - 5).toDouble();
    const double minutes = digits.mid(digits.size() - 5, 2).toDouble();
    const double seconds = digits.right(3).toDouble() / 10.0;
    return sign * (degrees + minutes / 60.0 + seconds / 3600.0);
}

QString LeicaGSIProcessor::RemoveLeadingZeros(const QString& text) const
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    return i == text.size() ? QStringLiteral("0") : text.mid(i);
}
