/*
 * Holds named values of nine types and carries them to and from an archive, a text file, a report
 * and a dump. What differs between the types sits in the ItemTraits specialisations; a macro turns
 * one specialisation into the virtual methods of one item class, and DataShare, once it has
 * created an item, works through the base class. Saving as text asks the items for a header and
 * value lines; loading goes from the header's tag through MakeForTag to a new item that parses the
 * lines below it. Both loads gather items in a separate array first, then the archive load
 * replaces the store's items while the text load appends.
 */
#include "qorcore/foundation/DataShare.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/StringHelper.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <charconv>
#include <optional>
#include <type_traits>

// Arguments are the class, its base and the schema number. MakeForTag depends on this runtime
// class data, because it builds items through CreateObject.
IMPLEMENT_SERIAL(DataShareItem, CObject, 0)
IMPLEMENT_SERIAL(DataShareInt, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareString, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareDouble, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareIntArray, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareStringArray, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareDoubleArray, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareBoolean, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareVector, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShareTransform, DataShareItem, 0)
IMPLEMENT_SERIAL(DataShare, CObject, 0)

namespace {

const QString kListIndent = QStringLiteral("      ");

// ---- Value lines ------------------------------------------------------------------------------------------------

// Reads numbers one after another the way the C library's scanf does: blanks before each are skipped and a number
// is the longest prefix that parses.
class NumberReader
{
public:
    explicit NumberReader(const QString& line) : m_text(line.toLatin1()) {}

    // Gives nothing for a missing number and also for one that does not fit an int; the position
    // then stays at the failed number. On "12.7" it gives 12 and leaves the position at the point.
    std::optional<int> Int()
    {
        SkipBlanks();
        const char* begin = m_text.constData() + m_pos;
        const char* end = m_text.constData() + m_text.size();
        // from_chars does not take a leading plus sign, so it is stepped over here. The later test
        // for a minus after it refuses "+-5", which from_chars alone would then accept as -5.
        const char* digits = begin;
        if (digits != end && *digits == '+')
            ++digits;
        int value = 0;
        const auto [stop, error] = std::from_chars(digits, end, value);
        if (error != std::errc() || (digits != begin && *digits == '-'))
            return std::nullopt;
        // Moves past the characters used, so the next call goes on behind this number.
        m_pos = stop - m_text.constData();
        return value;
    }

    // Works like Int, but refuses a number only when nothing could be parsed. A result outside the
    // range of double is let through: "1e-400" reads as 0.
    std::optional<double> Double()
    {
        SkipBlanks();
        const char* begin = m_text.constData() + m_pos;
        const char* end = m_text.constData() + m_text.size();
        const char* digits = begin;
        if (digits != end && *digits == '+')
            ++digits;
        double value = 0;
        const auto [stop, error] = std::from_chars(digits, end, value);
        if (error == std::errc::invalid_argument || (digits != begin && *digits == '-'))
            return std::nullopt;
        m_pos = stop - m_text.constData();
        return value;
    }

private:
    // The blanks are the space and the codes from tab to carriage return, which are those of
    // isspace in the "C" locale. This is what lets value lines keep their leading tab.
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || (m_text[m_pos] >= '\t' && m_text[m_pos] <= '\r')))
            ++m_pos;
    }

    // The line is held as bytes because from_chars works on char. m_pos is the index of the next
    // unread byte and never exceeds the size.
    QByteArray m_text;
    qsizetype m_pos = 0;
};

// Strings go between double quotes. A quote, a "<" (which would start an item header), a line end, and any
// character the 8-bit file cannot hold are written as "&#<decimal>;"; so is the "&" of a "&#" already in the
// text, so that it reads back as it was. Other text, backslashes included, is written as it stands.
QString EncodeString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Without this case a text that holds "&#60;" literally would come back as "<". It is
        // written as "&#38;#60;", from which DecodeString restores the ampersand and then copies
        // "#60;" unchanged. An ampersand before another character needs no escape.
        const bool ampersandHash = c == u'&' && i + 1 < text.size() && text[i + 1] == u'#';
        // Works on UTF-16 units, so a character outside the basic plane becomes two escapes, one
        // for each surrogate, and decoding joins the pair again.
        if (c == u'"' || c == u'<' || c == u'\r' || c == u'\n' || c > 0xFF || ampersandHash)
            out += QStringLiteral("&#%1;").arg(int(c));
        else
            out += QChar(c);
    }
    return out;
}

// Reverses EncodeString in one pass. An ampersand that does not start a well-formed escape is
// copied as it stands, so "&#;", "&#x;" and "&#99999;" come through unchanged.
QString DecodeString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 2 < text.size() && text[i + 1] == u'#') {
            const qsizetype semicolon = text.indexOf(u';', i + 2);
            bool ok = false;
            // The distance limit of 7 covers "&#", up to five digits and the semicolon, enough for
            // 65535. For "&#8364;" the semicolon lies 6 behind the ampersand and the digits
            // between give the code 8364.
            const uint code = semicolon > i + 2 && semicolon - i <= 7
                                  ? QStringView(text).mid(i + 2, semicolon - i - 2).toUInt(&ok)
                                  : 0;
            if (ok && code <= 0xFFFF) {
                out += QChar(char16_t(code));
                // The loop's own increment then steps past the semicolon.
                i = semicolon;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of one string value line: between the first double quote and the next, decoded; a pair of quotes
// with nothing between gives the empty string. An unquoted line gives the whole line, or its first blank-delimited
// word when firstWordOnly is set. An empty line gives nothing.
std::optional<QString> StringFromLine(const QString& line, bool firstWordOnly)
{
    if (line.isEmpty())
        return std::nullopt;
    // The first two quotes can be taken as the limits because EncodeString writes a quote inside
    // the text as "&#34;". Whatever follows the second quote is ignored. With no quote, or just
    // one, close stays -1 and the line counts as unquoted.
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
    if (close > open)
        return DecodeString(line.mid(open + 1, close - open - 1));
    // Unquoted text is returned without decoding and with its blanks, so an escape in it stays as
    // typed.
    if (!firstWordOnly)
        return line;
    const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    return words.first();
}

// Encoding comes before the outer quotes are added; the other way round would escape them too. An
// empty text gives a bare pair of quotes, which StringFromLine reads back as an empty string and
// not as a missing value.
QString Quoted(const QString& text)
{
    return u'"' + EncodeString(text) + u'"';
}

// Sixteen decimals in exponent form make 17 significant digits, enough to read a finite double
// back exactly.
QString DoubleLine(double v)
{
    return QorFormat(QStringLiteral("%.16e"), v);
}

// Serves the report, the dump and the text file alike, since the vector traits define no Lines.
// The text file therefore keeps six decimals: 0.0000004 is written as 0.000000.
QString VectorText(const Vector& v)
{
    return QorFormat(QStringLiteral("%f %f %f"), v.x, v.y, v.z);
}

// Translation first, then rotation: ItemTraits<Transform>::Read takes the six numbers in this
// order.
QString TransformText(const Transform& t)
{
    const Vector translation = t.GetTranslation();
    // Angles taken from the matrix can come out as minus zero; adding zero writes them as plain zeros.
    const Vector rotation = t.GetRotation() + Vector(0, 0, 0);
    return QorFormat(QStringLiteral("%f %f %f %f %f %f"), translation.x, translation.y, translation.z, rotation.x,
                     rotation.y, rotation.z);
}

// The English text is itself the key for the lookup in QorLang, so changing the wording at a call
// also changes the key.
void ShowMessage(const QString& english, unsigned type)
{
    QorPrompts::Instance().MessageBox(QorLang[english], QString(), type);
}

// The lines of an 8-bit text file read in text mode: split at line feeds, a carriage return before each dropped.
QStringList TextLines(const QByteArray& bytes)
{
    // "a\r\nb" gives "a" and "b". A final line feed adds no empty line behind it, a last line
    // without one still counts, and empty input gives an empty list. Blank lines in between are
    // kept as empty strings.
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines << QString::fromLatin1(bytes.constData() + start, stop - start);
        start = next;
    }
    return lines;
}

// The slashes must be the very first characters. Value lines are written with a leading tab, so a
// string value that starts with "//" is not mistaken for a comment.
bool IsComment(const QString& line)
{
    return line.startsWith(QLatin1String("//"));
}

}  // namespace

// ---- DataShareItem ----------------------------------------------------------------------------------------------

void DataShareItem::Serialize(CArchive& ar)
{
    // The order has to be the same in both branches. A typed item runs this first and then adds
    // its own version byte and value, so its archive form is 0, name, 0, value. The version read
    // is not examined.
    BYTE version = 0;
    if (ar.IsStoring()) {
        ar << version << m_name;
    } else {
        ar >> version >> m_name;
    }
}

int DataShareItem::WriteToTextFile(QStringList& lines) const
{
    // An integer 5 named "Count" becomes "<I:Count>" and a line with a tab and 5. Passing both
    // texts in one arg call matters: with chained calls, a "%2" inside the first text would be
    // replaced too.
    lines << QStringLiteral("<%1:%2>").arg(Tag(), m_name);
    for (const QString& value : ValueLines())
        lines << u'\t' + value;
    return 1;
}

int DataShareItem::ReadFromTextFile(const QStringList& lines, qsizetype& next, const int& lineCount)
{
    if (next >= lines.size())
        return 0;
    // The header line is used up even if it turns out to be malformed. Its tag is not compared
    // with Tag(); the caller has to have picked the right kind of item.
    const QString header = lines[next++];
    const qsizetype colon = header.indexOf(u':');
    const qsizetype close = colon < 0 ? -1 : header.indexOf(u'>', colon + 1);
    if (close < 0 || close == colon + 1)
        return 0;
    // The name is set before the count is checked, so a count of 0 still renames the item although
    // the answer is 0.
    SetName(header.mid(colon + 1, close - colon - 1));
    if (lineCount <= 0)
        return 0;
    int gave = 0;
    for (int i = 0; i < lineCount; ++i) {
        // Values taken from earlier lines stay in the item when the lines run out here.
        if (next >= lines.size())
            return 0;
        // One usable line is enough for the answer 1. A list appends an element for each usable
        // line, while a single number or string is replaced by the later one.
        gave |= AddValue(lines[next++], true);
    }
    return gave;
}

// Appends three separate entries, not one joined line. An empty word marks an item without a dump
// form, which is the case for the lists and the bare item, and then nothing is added.
int DataShareItem::Dump(QStringList& lines) const
{
    const QString word = DumpWord();
    if (word.isEmpty())
        return 0;
    lines << word << m_name << ValueText();
    return 1;
}

int DataShareItem::Report(QStringList&) const
{
    return 0;
}

// Answers null for an unknown tag, which ReadTextForm uses to pass over lines that are no item
// header. The comparison is that of names, so "da" finds the double array.
std::unique_ptr<DataShareItem> DataShareItem::MakeForTag(const QString& tag)
{
    // A class missing from this table cannot be read back from the text form. The bare item is
    // left out; its tag is empty.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(DataShareDouble),      RUNTIME_CLASS(DataShareInt),       RUNTIME_CLASS(DataShareString),
        RUNTIME_CLASS(DataShareDoubleArray), RUNTIME_CLASS(DataShareIntArray),  RUNTIME_CLASS(DataShareStringArray),
        RUNTIME_CLASS(DataShareTransform),   RUNTIME_CLASS(DataShareVector),    RUNTIME_CLASS(DataShareBoolean),
    };
    for (const CRuntimeClass* cls : classes) {
        // Tag() is a virtual method, so an object must exist before it can be asked. Candidates
        // that do not match are deleted at the end of their turn.
        std::unique_ptr<DataShareItem> item(static_cast<DataShareItem*>(cls->CreateObject()));
        if (StringHelper::NameCompare(item->Tag(), tag))
            return item;
    }
    return nullptr;
}

// ---- The typed items ---------------------------------------------------------------------------------------------

namespace {

// What sets the nine typed items apart: the type code, the text tag, the dump word, the value text, how a value
// line is read, and (where they differ from the value text on one line, "name:text") the value lines and the
// report lines.
template <class V>
struct ItemTraits;

// 1 and the value replaced when a value was read, else 0 and the value untouched.
template <class V>
int Take(V& value, const std::optional<V>& read)
{
    if (read)
        value = *read;
    return read ? 1 : 0;
}
// Declared ahead because ListTraits::Lines calls it, while its definition has to follow the
// specialisations it looks into.
template <class V>
QStringList ValueLinesOf(const V& value);

template <>
struct ItemTraits<int>
{
    // The code is what GetType answers and what RemoveValue compares, so it must differ between
    // item classes. 6 belongs to the bare item.
    static constexpr int code = 0;
    static constexpr const char* tag = "I";
    static constexpr const char* word = "Integer";
    static QString Text(const int& v) { return QString::number(v); }
    static int Read(int& v, const QString& line, bool)
    {
        return Take(v, NumberReader(line).Int());
    }
};

template <>
struct ItemTraits<bool>
{
    static constexpr int code = 7;
    static constexpr const char* tag = "B";
    static constexpr const char* word = "Boolean";
    static QString Text(const bool& v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
    // Goes through the integer reader: "5" gives true and "0" false, while a word such as "true"
    // gives no value and leaves v as it was.
    static int Read(bool& v, const QString& line, bool)
    {
        int number = 0;
        if (!ItemTraits<int>::Read(number, line, false))
            return 0;
        v = number != 0;
        return 1;
    }
};

template <>
struct ItemTraits<double>
{
    static constexpr int code = 2;
    static constexpr const char* tag = "D";
    static constexpr const char* word = "Double";
    // Text and file lines differ here: one third shows as "0.333333" in a report but is written to
    // the file as "3.3333333333333331e-01".
    static QString Text(const double& v) { return QorFormat(QStringLiteral("%f"), v); }
    static QStringList Lines(const double& v) { return {DoubleLine(v)}; }
    static int Read(double& v, const QString& line, bool)
    {
        return Take(v, NumberReader(line).Double());
    }
};

template <>
struct ItemTraits<QString>
{
    static constexpr int code = 1;
    static constexpr const char* tag = "S";
    static constexpr const char* word = "String";
    // Reports and dumps show the plain text, without the quotes and escapes that the file line
    // needs.
    static QString Text(const QString& v) { return v; }
    static QStringList Lines(const QString& v) { return {Quoted(v)}; }
    // The one specialisation for which firstWordOnly matters; the number types ignore it, and a
    // list passes it on to its element type.
    static int Read(QString& v, const QString& line, bool firstWordOnly)
    {
        return Take(v, StringFromLine(line, firstWordOnly));
    }
};

template <>
struct ItemTraits<Vector>
{
    static constexpr int code = 8;
    static constexpr const char* tag = "V";
    static constexpr const char* word = "Vector";
    static QString Text(const Vector& v) { return VectorText(v); }
    // Coordinates are taken as they are read, so a short line still changes the ones it holds.
    static int Read(Vector& v, const QString& line, bool)
    {
        NumberReader reader(line);
        // The line "1 2" sets x and y, leaves z alone and answers 0, so a 0 here does not mean
        // that the vector is unchanged.
        for (double* coordinate : {&v.x, &v.y, &v.z}) {
            const std::optional<double> read = reader.Double();
            if (!read)
                return 0;
            *coordinate = *read;
        }
        return 1;
    }
};

template <>
struct ItemTraits<Transform>
{
    static constexpr int code = 9;
    static constexpr const char* tag = "T";
    static constexpr const char* word = "Transform";
    static QString Text(const Transform& v) { return TransformText(v); }
    // All six numbers or nothing changes.
    static int Read(Transform& v, const QString& line, bool)
    {
        NumberReader reader(line);
        // The numbers wait here until the sixth has been read; only then are translation and
        // rotation set.
        double read[6];
        for (double& value : read) {
            const std::optional<double> number = reader.Double();
            if (!number)
                return 0;
            value = *number;
        }
        v.SetTranslation(Vector(read[0], read[1], read[2]));
        v.SetRotation(Vector(read[3], read[4], read[5]));
        return 1;
    }
};

// The list items append one element per value line, read as the single item of the element type reads it. They
// report "name:" and then one indented line per element, and have no dump form.
template <class Array, class Element>
struct ListTraits
{
    // The empty word is what makes DataShareItem::Dump leave lists out.
    static constexpr const char* word = "";
    static QString Text(const Array&) { return {}; }
    // An empty list gives no lines, so just its header reaches the file. Elements are written as a
    // single item of their type would be, which keeps full precision for doubles and quotes for
    // strings.
    static QStringList Lines(const Array& values)
    {
        QStringList lines;
        for (int i = 0; i < int(values.GetSize()); ++i)
            lines << ValueLinesOf<Element>(values[i]);
        return lines;
    }
    static int Read(Array& values, const QString& line, bool firstWordOnly)
    {
        // A line that holds no value adds no element, so a stray line does not put a zero into the
        // list.
        Element element{};
        if (!ItemTraits<Element>::Read(element, line, firstWordOnly))
            return 0;
        values.Add(element);
        return 1;
    }
    // Uses the elements' Text, not their file lines: a list "Sizes" holding 3 and 4 gives "Sizes:"
    // and then two indented lines.
    static QStringList Report(const QString& name, const Array& values)
    {
        QStringList lines{name + u':'};
        for (int i = 0; i < int(values.GetSize()); ++i)
            lines << kListIndent + ItemTraits<Element>::Text(values[i]);
        return lines;
    }
};

// The list specialisations supply just a code and a tag; reading, writing and reporting come from
// ListTraits.
template <>
struct ItemTraits<IntArray> : ListTraits<IntArray, int>
{
    static constexpr int code = 3;
    static constexpr const char* tag = "IA";
};

template <>
struct ItemTraits<DoubleArray> : ListTraits<DoubleArray, double>
{
    static constexpr int code = 5;
    static constexpr const char* tag = "DA";
};

template <>
struct ItemTraits<CStringArray> : ListTraits<CStringArray, QString>
{
    static constexpr int code = 4;
    static constexpr const char* tag = "SA";
};

// Every typed item stores a version byte 0 and then its value: numbers and strings as themselves, the boolean as
// a byte, the objects by their own Serialize.
template <class V>
void StoreValue(CArchive& ar, V& value)
{
    // The branch is chosen at compile time, so a type needs to support just the calls of its own
    // branch.
    if constexpr (std::is_base_of_v<CObject, V>) {
        if (ar.IsLoading())
            value = V();  // some objects' loading appends to what they hold
        value.Serialize(ar);
    } else if constexpr (std::is_same_v<V, bool>) {
        // The boolean travels as a byte, and a non-zero byte loads as true.
        BYTE b = value ? 1 : 0;
        if (ar.IsStoring()) {
            ar << b;
        } else {
            ar >> b;
            value = b != 0;
        }
    } else if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

template <class V>
QStringList ValueLinesOf(const V& value)
{
    // Tests whether the traits have a Lines member. The integer, boolean, vector and transform
    // traits have none, so their Text doubles as the one value line.
    if constexpr (requires { ItemTraits<V>::Lines(value); })
        return ItemTraits<V>::Lines(value);
    else
        return {ItemTraits<V>::Text(value)};
}

template <class V>
QStringList ReportOf(const QString& name, const V& value)
{
    // Just the list traits have a Report of their own; the other types give one line such as
    // "Count:5".
    if constexpr (requires { ItemTraits<V>::Report(name, value); })
        return ItemTraits<V>::Report(name, value);
    else
        return {name + u':' + ItemTraits<V>::Text(value)};
}

}  // namespace

// Defines the methods that the header's macro declares for an item class. value_type must be the
// type given there, since it selects the traits that are applied to m_value. In Serialize the base
// part must come first, in storing and in loading.
#define QOR_DATASHARE_ITEM_IMPL(class_name, value_type)                                                               \
    void class_name::Serialize(CArchive& ar)                                                                          \
    {                                                                                                                 \
        DataShareItem::Serialize(ar);                                                                                 \
        BYTE version = 0;                                                                                             \
        if (ar.IsStoring())                                                                                           \
            ar << version;                                                                                            \
        else                                                                                                          \
            ar >> version;                                                                                            \
        StoreValue(ar, m_value);                                                                                      \
    }                                                                                                                 \
    int class_name::GetType() const { return ItemTraits<value_type>::code; }                                          \
    QString class_name::Tag() const { return QString::fromLatin1(ItemTraits<value_type>::tag); }                      \
    int class_name::Report(QStringList& lines) const                                                                  \
    {                                                                                                                 \
        lines << ReportOf(GetName(), m_value);                                                                        \
        return 1;                                                                                                     \
    }                                                                                                                 \
    QStringList class_name::ValueLines() const { return ValueLinesOf(m_value); }                                      \
    int class_name::AddValue(const QString& line, bool firstWordOnly)                                                 \
    {                                                                                                                 \
        return ItemTraits<value_type>::Read(m_value, line, firstWordOnly);                                            \
    }                                                                                                                 \
    QString class_name::DumpWord() const { return QString::fromLatin1(ItemTraits<value_type>::word); }                \
    QString class_name::ValueText() const { return ItemTraits<value_type>::Text(m_value); }

// A further item type needs a line here, an ItemTraits specialisation with an unused code and tag,
// an IMPLEMENT_SERIAL line, an entry in MakeForTag and an AddValue overload.
QOR_DATASHARE_ITEM_IMPL(DataShareInt, int)
QOR_DATASHARE_ITEM_IMPL(DataShareString, QString)
QOR_DATASHARE_ITEM_IMPL(DataShareDouble, double)
QOR_DATASHARE_ITEM_IMPL(DataShareIntArray, IntArray)
QOR_DATASHARE_ITEM_IMPL(DataShareStringArray, CStringArray)
QOR_DATASHARE_ITEM_IMPL(DataShareDoubleArray, DoubleArray)
QOR_DATASHARE_ITEM_IMPL(DataShareBoolean, bool)
QOR_DATASHARE_ITEM_IMPL(DataShareVector, Vector)
QOR_DATASHARE_ITEM_IMPL(DataShareTransform, Transform)
#undef QOR_DATASHARE_ITEM_IMPL


// ---- DataShare ---------------------------------------------------------------------------------------------------

int DataShare::Append(std::unique_ptr<DataShareItem> item, const QString& name)
{
    // The name must be set before the move, after which item is empty. Names already in the store
    // are not checked, so duplicates are allowed.
    item->SetName(name);
    return int(m_items.Add(std::move(item)));
}

// Generates one AddValue overload per value type; the value is put into a fresh item, which then
// goes to the end of the store.
#define QOR_DATASHARE_ADD(value_type, item_class)                                                                     \
    int DataShare::AddValue(const QString& name, const value_type& value)                                             \
    {                                                                                                                 \
        auto item = std::make_unique<item_class>();                                                                   \
        item->SetValue(value);                                                                                        \
        return Append(std::move(item), name);                                                                         \
    }
QOR_DATASHARE_ADD(bool, DataShareBoolean)
QOR_DATASHARE_ADD(int, DataShareInt)
QOR_DATASHARE_ADD(double, DataShareDouble)
QOR_DATASHARE_ADD(QString, DataShareString)
QOR_DATASHARE_ADD(CStringArray, DataShareStringArray)
QOR_DATASHARE_ADD(DoubleArray, DataShareDoubleArray)
QOR_DATASHARE_ADD(IntArray, DataShareIntArray)
QOR_DATASHARE_ADD(Transform, DataShareTransform)
QOR_DATASHARE_ADD(Vector, DataShareVector)
#undef QOR_DATASHARE_ADD

DataShareItem* DataShare::FindItem(const QString& name) const
{
    // Searches in storage order and stops at the first match whatever its type. If an integer "A"
    // stands before a double "A", FindValue with a double answers 0. The store keeps ownership of
    // the item returned.
    for (CObject* object : m_items) {
        auto* item = static_cast<DataShareItem*>(object);
        if (StringHelper::NameCompare(item->GetName(), name))
            return item;
    }
    return nullptr;
}

int DataShare::RemoveValueByName(const QString& name)
{
    // Removes just the first match. A later item of the same name then becomes the one that
    // lookups find.
    for (QorObArray<DataShareItem>::size_type i = 0; i < m_items.GetSize(); ++i) {
        if (StringHelper::NameCompare(m_items[i].GetName(), name)) {
            m_items.DeleteAndRemoveAt(i);
            return 1;
        }
    }
    return 0;
}

int DataShare::RemoveValue(const QString& name, int typeCode)
{
    // Both type and name must match, so this can reach an item hidden behind another of the same
    // name: with an integer "A" before a double "A", code 2 removes the double.
    for (QorObArray<DataShareItem>::size_type i = 0; i < m_items.GetSize(); ++i) {
        if (m_items[i].GetType() == typeCode && StringHelper::NameCompare(m_items[i].GetName(), name)) {
            m_items.DeleteAndRemoveAt(i);
            return 1;
        }
    }
    return 0;
}

void DataShare::Serialize(CArchive& ar)
{
    BYTE version = 0;
    if (ar.IsStoring()) {
        ar << version << m_serialId;
        m_items.SerializeObArray(ar);
        return;
    }
    // Loading goes into locals, so an exception from the archive leaves the members alone. The old
    // items are deleted only after the last read, and the new ones then take their place.
    unsigned short serialId = 0;
    QorObArray<DataShareItem> items;
    ar >> version >> serialId;
    items.SerializeObArray(ar);
    m_items.DeleteAll();
    items.HandOffElements(m_items);
    m_serialId = serialId;
}

// Folds other results into 0 and shows no message itself, unlike WriteToTextFile.
int DataShare::WriteToFile(const QString& path)
{
    return QorSerialize::WriteUsingSerialize(path, *this) == 1 ? 1 : 0;
}

int DataShare::ReadFromBinaryFile(const QString& path)
{
    // Result 0 means that the file did not open and 2 that its content did not fit. Other results
    // besides 1 also end as 0, but without a message.
    const int result = QorSerialize::ReadUsingSerialize(path, this);
    if (result == 0)
        ShowMessage(QStringLiteral("Could not open file."), Prompt::MB_OK | Prompt::MB_ICONWARNING);
    else if (result == 2)
        ShowMessage(QStringLiteral("File format error"), Prompt::MB_OK);
    return result == 1 ? 1 : 0;
}

QByteArray DataShare::TextForm() const
{
    // This first line is what IsFileAscii recognises. ReadTextForm passes over it because it has
    // no colon and so gives no tag.
    QStringList lines{QStringLiteral("<ASCII>")};
    for (const CObject* item : m_items)
        static_cast<const DataShareItem*>(item)->WriteToTextFile(lines);
    // The line ends are added by hand, and WriteToTextFile opens its file without the text flag,
    // so they are not translated a second time.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

int DataShare::WriteToTextFile(const QString& path) const
{
    // QSaveFile collects the data in a temporary file until commit, so an early return leaves an
    // existing file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ShowMessage(QStringLiteral("Could not open file."), Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    const QByteArray bytes = TextForm();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        ShowMessage(QStringLiteral("Could not write file."), Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    return 1;
}

int DataShare::ReadTextForm(const QByteArray& bytes)
{
    // Comments are taken out before parsing, so one between a header and its values neither ends
    // the item nor counts as a value.
    QStringList kept;
    for (const QString& line : TextLines(bytes)) {
        if (!IsComment(line))
            kept << line;
    }
    // Items are gathered apart and appended together, so the store never holds half of a file.
    QorObArray<DataShareItem> found;
    qsizetype i = 0;
    while (i < kept.size()) {
        const QString& line = kept[i];
        // Text before the "<" is ignored. In "<I:Count>" open is 0 and colon 2, so the tag is "I";
        // without a colon, or with nothing before it, there is no item.
        const qsizetype open = line.indexOf(u'<');
        const qsizetype colon = open < 0 ? -1 : line.indexOf(u':', open + 1);
        std::unique_ptr<DataShareItem> item =
            colon > open + 1 ? DataShareItem::MakeForTag(line.mid(open + 1, colon - open - 1)) : nullptr;
        // Stepping on before the checks guarantees progress. After a refused header, the value
        // lines below it contain no "<" and are passed over one by one.
        ++i;
        if (!item)
            continue;
        const qsizetype close = line.indexOf(u'>', colon + 1);
        // Covers both a missing ">" and an empty name.
        if (close <= colon + 1)
            continue;
        // The values run up to the next line containing "<", header or not. That is why
        // EncodeString escapes this character inside strings.
        item->SetName(line.mid(colon + 1, close - colon - 1));
        // An item whose header has no value lines after it keeps its initial value, also at the end of the
        // file: that is how an empty list is written.
        while (i < kept.size() && !kept[i].contains(u'<'))
            item->AddValueFromString(kept[i++]);
        found.Add(std::move(item));
    }
    // The new items go behind those already in the store; an existing item of the same name stays
    // first and is still the one found by name.
    found.HandOffElements(m_items);
    return 1;
}

int DataShare::ReadFromTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(QStringLiteral("Could not open file."), Prompt::MB_OK | Prompt::MB_ICONWARNING);
        return 0;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return part of the data on a failure, so the error state is checked before
    // anything is parsed.
    if (file.error() != QFileDevice::NoError) {
        ShowMessage(QStringLiteral("File format error"), Prompt::MB_OK);
        return 0;
    }
    return ReadTextForm(bytes);
}

// A file that cannot be opened or read answers 0 as well. ReadFromFile then tries the binary
// reader, which tells the user about the failure.
int DataShare::IsFileAscii(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError)
            return 0;
        if (line.startsWith("//"))
            continue;
        // Stops at the first line that matches; a file without a match is read to its end.
        if (line.toUpper().contains("ASCI"))
            return 1;
    }
    return 0;
}

// The two paths treat existing content differently: a text file adds to the store, while the
// loading branch of Serialize replaces what it holds.
int DataShare::ReadFromFile(const QString& path)
{
    return IsFileAscii(path) ? ReadFromTextFile(path) : ReadFromBinaryFile(path);
}

void DataShare::WriteToFile(int asText)
{
    FileChoice choice;
    choice.open = false;
    choice.title = QorLang[QStringLiteral("Save Data Share File...")];
    choice.filter = asText ? QStringLiteral("Data Share File (*.dsf);;All Files (*)")
                           : QStringLiteral("Binary Data Share (*.bds);;All Files (*)");
    choice.initialPath = asText ? QStringLiteral("*.dsf") : QStringLiteral("*.bds");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return;
    QString path = chosen.first();
    const QString extension = asText ? QStringLiteral(".dsf") : QStringLiteral(".bds");
    // Adds the extension when the file name itself has no dot. In "/v1.2/data" the last dot comes
    // before the last slash, so ".dsf" or ".bds" is appended; "data.txt" keeps its ending.
    if (!path.contains(u'.', Qt::CaseSensitive) || path.lastIndexOf(u'.') < path.lastIndexOf(u'/'))
        path += extension;
    if (asText)
        WriteToTextFile(path);
    else
        WriteToFile(path);
}

int DataShare::ReadFromFile()
{
    FileChoice choice;
    choice.open = true;
    choice.title = QorLang[QStringLiteral("Load Data Share File...")];
    choice.filter = QStringLiteral("Data Share File (*.dsf);;All Files (*)");
    choice.initialPath = QStringLiteral("*.dsf");
    QStringList chosen;
    if (!QorPrompts::Instance().ChooseFile(choice, chosen) || chosen.isEmpty())
        return 0;
    // The form is decided by the file's content, not its extension, so a binary file picked under
    // "All Files" loads too.
    return ReadFromFile(chosen.first());
}

int DataShare::Report(QStringList& lines) const
{
    for (const CObject* object : m_items) {
        // An item's lines go to the caller only if it answers non-zero. The result is 1 for an
        // empty store as well.
        QStringList scratch;
        if (static_cast<const DataShareItem*>(object)->Report(scratch))
            lines << scratch;
    }
    return 1;
}

void DataShare::Debug() const
{
    // Dump adds nothing for lists, so they leave no trace here.
    QStringList lines;
    for (const CObject* object : m_items)
        static_cast<const DataShareItem*>(object)->Dump(lines);
}
