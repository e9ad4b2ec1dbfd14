// The Open XML package (.xlsx, .xlsm, .xltx, .xltm): a zip of XML parts, read with libzip and Qt's XML reader.
#include "qorcore/graphics/ExcelWorkbookReader.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/ExcelReaderDetail.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <map>
#include <set>

namespace Excel {

namespace {

using namespace ReaderDetail;

// Parts are unpacked in steps of this size, and the limits are tested after each step.
constexpr qint64 kReadChunk = 64 * 1024;
// Parts of up to 1 MiB are not held to the packing ratio, since small repetitive XML can shrink a
// great deal.
constexpr qint64 kRatioFreeBytes = qint64(1) << 20;

// The parts of a package, read one at a time and each in full, within the limits.
class OpenXmlPackage
{
public:
    // The byte array is kept as a member because libzip reads from its memory for as long as the
    // archive is open.
    OpenXmlPackage(const QByteArray& bytes, const WorkbookReadLimits& limits) : m_bytes(bytes), m_limits(limits) {}
    ~OpenXmlPackage()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    // Two copies would discard the same archive twice.
    OpenXmlPackage(const OpenXmlPackage&) = delete;
    OpenXmlPackage& operator=(const OpenXmlPackage&) = delete;

    // Must succeed before Read is called. The 0 passed for the buffer means that libzip neither
    // copies nor frees it.
    bool Open(QString& message)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // An opened archive owns its source; after a failure the source still belongs to this code
        // and is freed here.
        if (!m_zip) {
            if (source)
                zip_source_free(source);
            message = Damaged(QString::fromUtf8(zip_error_strerror(&error)));
            zip_error_fini(&error);
            return false;
        }
        zip_error_fini(&error);
        return true;
    }

    // The part's bytes; false with a message when the part is damaged or over a limit. A missing part gives
    // true with found false.
    bool Read(const QString& name, QByteArray& out, bool& found, QString& message)
    {
        out.clear();
        found = false;
        // Part names are compared without regard to case, as the package format asks.
        const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return true;
        found = true;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0) {
            message = Damaged(name);
            return false;
        }
        // The clamp keeps the unsigned size within qint64. If the archive gives no packed size,
        // the size of the whole package stands in for it, which is the most a part could take up.
        const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE)
                                  ? qint64(std::min<zip_uint64_t>(stat.comp_size, 1ULL << 62))
                                  : qint64(m_bytes.size());
        zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file) {
            message = Damaged(QorFormat(QStringLiteral("%s (%s)"), name, QString::fromUtf8(zip_strerror(m_zip))));
            return false;
        }
        bool ok = true;
        // The declared size sizes nothing: the part grows by what inflating really gives, a chunk at a time.
        for (;;) {
            const qsizetype before = out.size();
            out.resize(before + kReadChunk);
            const zip_int64_t got = zip_fread(file, out.data() + before, zip_uint64_t(kReadChunk));
            if (got < 0) {
                message = Damaged(QorFormat(QStringLiteral("%s (%s)"), name,
                                            QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)))));
                ok = false;
                break;
            }
            // Cuts the buffer back to what was really read before the loop can end, so no unfilled
            // bytes remain at the tail.
            out.resize(before + qsizetype(got));
            // This total runs over all parts of the package, so many middling parts together can
            // reach the limit as well as one large one.
            m_unpacked += got;
            if (got == 0)
                break;
            // With a ratio limit of 100 and 20,000 packed bytes, whole-number division lets the
            // part grow until it reaches 2,020,000 bytes. The max keeps a packed size of 0 from
            // being a divisor.
            const bool bomb =
                out.size() > kRatioFreeBytes && out.size() / std::max<qint64>(packed, 1) > m_limits.packingRatio;
            if (out.size() > m_limits.partBytes || m_unpacked > m_limits.unpackedBytes || bomb) {
                message = TooLarge();
                ok = false;
                break;
            }
        }
        // Closing reports a checksum that did not match.
        if (zip_fclose(file) != 0 && ok) {
            // The file is closed whatever happened before, but an earlier message is kept because
            // it names the first cause.
            message = Damaged(name);
            ok = false;
        }
        // A failed read hands out no partial bytes.
        if (!ok)
            out.clear();
        return ok;
    }

private:
    QByteArray m_bytes;
    WorkbookReadLimits m_limits;
    zip_t* m_zip = nullptr;
    qint64 m_unpacked = 0;
};

struct Relationship
{
    QString type;
    QString part; // the package part it leads to; empty for an outside target
};

// A relationship target is a URI relative to the folder of the part that names it.
QString ResolvePart(const QString& folder, const QString& target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(QLatin1Char('/')) ? decoded.mid(1) : folder + decoded;
    const QString part = QDir::cleanPath(joined);
    if (part.startsWith(QStringLiteral("..")) || part.startsWith(QLatin1Char('/')) || part == QStringLiteral("."))
        return {};
    return part;
}

// "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels". Without a slash
// lastIndexOf gives -1, and the "_rels/" folder then sits at the top of the package.
QString RelationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Keeps the closing slash, so ResolvePart can simply append a target; a part at the top gives an
// empty folder.
QString FolderOf(const QString& part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

// Covers malformed text as well as a document that stops too early. True means failure, so the
// readers return its negation.
bool XmlFailed(const QXmlStreamReader& xml, const QString& part, QString& message)
{
    if (!xml.hasError())
        return false;
    message = Damaged(QorFormat(QStringLiteral("%s (%s)"), part, xml.errorString()));
    return true;
}

bool ReadRelationships(const QByteArray& bytes, const QString& partFolder, const QString& name,
                       std::map<QString, Relationship>& out, QString& message)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // An outside target keeps its entry but gets an empty part, so that nothing tries to look
        // it up in the package.
        const bool outside =
            a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        Relationship relationship{ a.value(QLatin1String("Type")).toString(),
                                   outside ? QString()
                                           : ResolvePart(partFolder, a.value(QLatin1String("Target")).toString()) };
        // emplace leaves an existing entry alone, so the first of two relationships with the same
        // Id counts.
        out.emplace(a.value(QLatin1String("Id")).toString(), std::move(relationship));
    }
    return !XmlFailed(xml, name, message);
}

// The text of a rich text element (a shared string or an inline string): its runs' texts, without the phonetic
// guides some files add.
QString RichText(QXmlStreamReader& xml)
{
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("t") && phonetic == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has already consumed the closing tag, so the depth must not be
                // raised for this element.
                continue;
            }
            ++depth;
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
        } else if (xml.isEndElement()) {
            --depth;
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return text;
}

// "B7" as row 7, column 2; false unless letters then digits within the sheet's bounds.
bool ParseCellReference(QStringView reference, int& row, int& column)
{
    qsizetype i = 0;
    qint64 c = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        const char16_t letter = QChar::toUpper(reference[i].unicode());
        if (letter < u'A' || letter > u'Z')
            return false;
        c = c * 26 + (letter - u'A' + 1);
        // Testing within the loop keeps a long run of letters from overflowing the number.
        if (c > kMaxColumn)
            return false;
    }
    // There must be at least one letter and something after the letters.
    if (i == 0 || i == reference.size())
        return false;
    bool ok = false;
    const qint64 r = reference.mid(i).toLongLong(&ok);
    // toLongLong also accepts a sign or leading blanks, so the first character is checked to be a
    // digit; "B+7" is refused.
    if (!ok || r < 1 || r > kMaxRow || !reference[i].isDigit())
        return false;
    row = int(r);
    column = int(c);
    return true;
}

// A sheet name as a formula writes it: quoted when it holds anything but letters, digits, "_" and ".".
QString QuotedSheetName(QString name)
{
    static const QRegularExpression kPlain(QStringLiteral("^[\\w.]+$"), QRegularExpression::UseUnicodePropertiesOption);
    if (kPlain.match(name).hasMatch())
        return name;
    return QLatin1Char('\'') + name.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Reads one workbook and is then finished with: the shared strings and the cell count build up
// during Read and are not reset.
class OpenXmlReader
{
public:
    OpenXmlReader(const QByteArray& bytes, const WorkbookReadLimits& limits)
        : m_package(bytes, limits), m_limits(limits)
    {}

    // Follows the package from its root relationships to the workbook, from there to the sheets
    // and shared strings, and then fills the book. Any failure gives null with a message, and a
    // partly filled book is dropped.
    std::unique_ptr<Sheets> Read(QString& message)
    {
        if (!m_package.Open(message))
            return nullptr;
        std::map<QString, Relationship> root;
        if (!ReadRequiredRelationships(QStringLiteral("_rels/.rels"), QString(), root, message))
            return nullptr;
        QString workbookPart;
        // Only the end of the type is compared, since the transitional and strict forms of the
        // format begin their type names differently.
        for (const auto& [id, relationship] : root)
            if (relationship.type.endsWith(QStringLiteral("/officeDocument")) && !relationship.part.isEmpty())
                workbookPart = relationship.part;
        if (workbookPart.isEmpty()) {
            message = Damaged(QorLang[QStringLiteral("the package names no workbook")]);
            return nullptr;
        }
        std::map<QString, Relationship> parts;
        if (!ReadRequiredRelationships(RelationshipsOf(workbookPart), FolderOf(workbookPart), parts, message))
            return nullptr;

        QByteArray bytes;
        if (!ReadPart(workbookPart, bytes, true, message))
            return nullptr;
        std::vector<std::pair<QString, QString>> sheetParts;  // name, part
        std::vector<std::tuple<QString, int, QString>> names; // name, sheet index or -1, refers to
        if (!ReadWorkbookPart(bytes, workbookPart, parts, sheetParts, names, message))
            return nullptr;
        // The strings must be complete before the first sheet is read, because cells refer to them
        // by position.
        for (const auto& [id, relationship] : parts)
            if (relationship.type.endsWith(QStringLiteral("/sharedStrings")) && !relationship.part.isEmpty()) {
                if (!ReadPart(relationship.part, bytes, true, message)
                    || !ReadSharedStrings(bytes, relationship.part, message))
                    return nullptr;
            }

        auto book = std::make_unique<Sheets>(Sheets::NoSheets{});
        for (const auto& [name, part] : sheetParts) {
            Sheets::Sheet& sheet = book->AddSheet(name);
            if (!ReadPart(part, bytes, true, message) || !ReadWorksheet(bytes, part, sheet, message))
                return nullptr;
        }
        // Reached when the workbook lists no worksheet at all, for example when it holds nothing
        // but chart sheets.
        if (book->SheetCount() == 0) {
            message = Damaged(QorLang[QStringLiteral("the workbook has no sheet")]);
            return nullptr;
        }
        for (const auto& [name, sheetIndex, refersTo] : names) {
            // A name that belongs to one sheet is known by the sheet's name in front of its own.
            QString full = name;
            if (sheetIndex >= 0 && sheetIndex < int(sheetParts.size()))
                full = QuotedSheetName(sheetParts[std::size_t(sheetIndex)].first) + QLatin1Char('!') + name;
            // The file stores the formula without its equals sign, so Sheet1!$A$1 is passed on as
            // =Sheet1!$A$1.
            book->DefineName(full, QLatin1Char('=') + refersTo);
        }
        return book;
    }

private:
    bool ReadPart(const QString& part, QByteArray& bytes, bool required, QString& message)
    {
        bool found = false;
        if (!m_package.Read(part, bytes, found, message))
            return false;
        // The package does not treat an absent part as an error; it becomes one here, when the
        // caller cannot do without it.
        if (!found && required) {
            message = Damaged(QorFormat(QorLang[QStringLiteral("the part %s is missing")], part));
            return false;
        }
        return true;
    }

    bool ReadRequiredRelationships(const QString& part, const QString& folder, std::map<QString, Relationship>& out,
                                   QString& message)
    {
        QByteArray bytes;
        return ReadPart(part, bytes, true, message) && ReadRelationships(bytes, folder, part, out, message);
    }

    bool ReadWorkbookPart(const QByteArray& bytes, const QString& part, const std::map<QString, Relationship>& parts,
                          std::vector<std::pair<QString, QString>>& sheets,
                          std::vector<std::tuple<QString, int, QString>>& names, QString& message)
    {
        QXmlStreamReader xml(bytes);
        // Names are stored in lower case here, so "Data" and "DATA" count as the same sheet name.
        std::set<QString> seen;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("sheet")) {
                // The relationship id is the attribute that carries a namespace. The prefix is up
                // to the writing program, so the namespace is tested and not the prefix.
                QString id;
                for (const QXmlStreamAttribute& attribute : a)
                    if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                        id = attribute.value().toString();
                const auto found = parts.find(id);
                // An id without an entry and an entry that leads outside the package are both
                // refused, as neither gives cells to read.
                if (found == parts.end() || found->second.part.isEmpty()) {
                    message = Damaged(QorFormat(QorLang[QStringLiteral("the sheet %s has no part")],
                                                a.value(QLatin1String("name")).toString()));
                    return false;
                }
                // Chart sheets and dialog sheets are not worksheets: they hold no cells.
                if (!found->second.type.endsWith(QStringLiteral("/worksheet")))
                    continue;
                const QString name = a.value(QLatin1String("name")).toString();
                if (name.isEmpty() || !seen.insert(name.toLower()).second) {
                    message = Damaged(QorLang[QStringLiteral("sheet names are empty or repeated")]);
                    return false;
                }
                // Tested before adding, so the list never grows beyond the limit. Sheets skipped
                // above do not count towards it.
                if (int(sheets.size()) >= m_limits.sheets) {
                    message = TooLarge();
                    return false;
                }
                sheets.emplace_back(name, found->second.part);
            } else if (xml.name() == QLatin1String("definedName")) {
                const QString name = a.value(QLatin1String("name")).toString();
                // Stays false when the attribute is absent or not a number, and the name is then
                // recorded with -1 as belonging to the whole workbook.
                bool local = false;
                const int sheet = a.value(QLatin1String("localSheetId")).toInt(&local);
                const QString refersTo = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // Names have no limit of their own; sixteen per permitted sheet are allowed, so a
                // limit of 100 sheets permits 1600 names.
                if (int(names.size()) >= m_limits.sheets * 16) {
                    message = TooLarge();
                    return false;
                }
                if (!name.isEmpty())
                    names.emplace_back(name, local ? sheet : -1, refersTo);
            }
        }
        return !XmlFailed(xml, part, message);
    }

    bool ReadSharedStrings(const QByteArray& bytes, const QString& part, QString& message)
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si")) {
                // The cell limit also bounds the string table.
                if (qint64(m_strings.size()) >= m_limits.cells) {
                    message = TooLarge();
                    return false;
                }
                // Empty strings are stored too, because leaving one out would shift the index of
                // every string after it.
                m_strings.push_back(RichText(xml));
            }
        }
        return !XmlFailed(xml, part, message);
    }

    bool ReadWorksheet(const QByteArray& bytes, const QString& part, Sheets::Sheet& sheet, QString& message)
    {
        QXmlStreamReader xml(bytes);
        // The position last seen. Both row numbers and cell references may be left out of the
        // file, and the place then follows from what came before.
        int row = 0;
        int column = 0;
        auto bad = [&](const QString& what) {
            message = Damaged(QorFormat(QStringLiteral("%s (%s)"), part, what));
            return false;
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool ok = true;
                // A row without a number comes right after the previous one, so the first such row
                // is row 1.
                row = r.isEmpty() ? row + 1 : r.toInt(&ok);
                if (!ok || row < 1 || row > kMaxRow)
                    return bad(QorLang[QStringLiteral("a row number is out of range")]);
                // Set to 0 so that the first cell without a reference lands in column 1.
                column = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const QXmlStreamAttributes a = xml.attributes();
                const QStringView reference = a.value(QLatin1String("r"));
                if (reference.isEmpty()) {
                    // Covers a cell that appears before any row element.
                    row = std::max(row, 1);
                    if (++column > kMaxColumn)
                        return bad(QorLang[QStringLiteral("a column is out of range")]);
                } else if (!ParseCellReference(reference, row, column)) {
                    return bad(
                        QorFormat(QorLang[QStringLiteral("the cell reference %s is not valid")], reference.toString()));
                }
                const QString type = a.value(QLatin1String("t")).toString();
                QVariant value;
                if (!ReadCell(xml, type, value, message, part))
                    return false;
                // Cells that carry only formatting have no value; they are neither stored nor
                // counted.
                if (!value.isValid())
                    continue;
                // Counts over all sheets together, not for each sheet.
                if (++m_cells > m_limits.cells) {
                    message = TooLarge();
                    return false;
                }
                // If a file names the same cell twice, the later value replaces the earlier one.
                Sheets::Cell& cell = sheet.cells[{ row, column }];
                cell.value = std::move(value);
                cell.error = type == QLatin1String("e");
            }
        }
        return !XmlFailed(xml, part, message);
    }

    // The value of the cell element the reader stands on; a formula gives the value it had when last calculated.
    bool ReadCell(QXmlStreamReader& xml, const QString& type, QVariant& value, QString& message, const QString& part)
    {
        QString raw;
        bool hasRaw = false;
        QString inline_;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                raw = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                hasRaw = true;
            } else if (xml.name() == QLatin1String("is")) {
                inline_ = RichText(xml);
                hasInline = true;
            } else {
                // Skips the formula and any extension data as a whole, so that elements nested in
                // them cannot be taken for the value.
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            return !XmlFailed(xml, part, message);
        auto bad = [&](const QString& what) {
            message = Damaged(QorFormat(QStringLiteral("%s (%s)"), part, what));
            return false;
        };
        // Inline text is held in its own element, so this type is settled before the test for a
        // plain value.
        if (type == QLatin1String("inlineStr")) {
            if (hasInline)
                value = inline_;
            return true;
        }
        if (!hasRaw)
            return true;
        if (type == QLatin1String("s")) {
            bool ok = false;
            // The index counts from 0: "3" means the fourth shared string. Anything that is not a
            // whole number within the table is refused.
            const qint64 index = raw.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= qint64(m_strings.size()))
                return bad(QorLang[QStringLiteral("a shared string is missing")]);
            value = m_strings[std::size_t(index)];
        } else if (type == QLatin1String("b")) {
            const QString flag = raw.trimmed();
            if (flag != QLatin1String("0") && flag != QLatin1String("1"))
                return bad(QorLang[QStringLiteral("a boolean is not 0 or 1")]);
            value = flag == QLatin1String("1");
        } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
            value = raw; // formula texts, error values such as #DIV/0! and ISO dates stay text
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            // A number element holding nothing but blanks counts as an empty cell and not as
            // damage.
            if (raw.trimmed().isEmpty())
                return true;
            bool ok = false;
            const double number = raw.trimmed().toDouble(&ok);
            if (!ok)
                return bad(QorFormat(QorLang[QStringLiteral("%s is not a number")], raw.left(40)));
            value = number;
        } else {
            // An unknown type stops the reading instead of guessing at the value; the message
            // quotes at most 40 characters of it.
            return bad(QorFormat(QorLang[QStringLiteral("the cell type %s is not known")], type.left(40)));
        }
        return true;
    }

    OpenXmlPackage m_package;
    WorkbookReadLimits m_limits;
    // In file order, as cells refer to them by position.
    std::vector<QString> m_strings;
    qint64 m_cells = 0;
};

} // namespace

std::unique_ptr<Sheets> WorkbookReader::ReadOpenXml(const QByteArray& package, QString& message,
                                                    const WorkbookReadLimits& limits)
{
    // Cleared first, so no text from an earlier call is left after a success.
    message.clear();
    // A new reader for each call starts the unpacked total and the cell count at zero.
    OpenXmlReader reader(package, limits);
    return reader.Read(message);
}

} // namespace Excel
