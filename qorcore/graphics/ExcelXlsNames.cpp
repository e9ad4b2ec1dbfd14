/*
 * Turns the defined names of a workbook into the name entries and formula tokens of the .xls
 * format. Encode goes through the names in order, splits off the owning sheet, splits the sheet
 * from the reference, and has Tokens parse the corners and build the bytes. The tokens do not hold
 * a sheet's index in the workbook but its position in out.referencedSheets, so that list must keep
 * its order until it is written out. The first name that cannot be expressed ends the work with
 * false and a message, and out then holds just the names before it.
 */
#include "qorcore/graphics/ExcelXlsNames.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/BiffRecords.h"

#include <algorithm>

namespace Excel::XlsNames {

namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 256;
constexpr quint8 kRef3d = 0x3A;  // a cell of a sheet, reference class
constexpr quint8 kArea3d = 0x3B; // a range of a sheet, reference class
// These two flags share a 16-bit field with the column, whose index of at most 255 leaves the high
// bits free.
constexpr quint16 kColumnRelative = 0x4000;
constexpr quint16 kRowRelative = 0x8000;
// One more step from this cap, times 26 plus 26, still fits in 64 bits, so a very long run of
// letters or digits cannot overflow.
constexpr qint64 kTooFar = qint64(1) << 40; // anything at least this far is beyond the sheet; stops the count

// Splits "Data!rest" or "'My ''Data'''!rest" into the sheet's name and the rest; false without such a prefix.
bool SplitSheet(const QString& text, QString& sheet, QString& rest)
{
    if (!text.startsWith(QLatin1Char('\''))) {
        const qsizetype bang = text.indexOf(QLatin1Char('!'));
        // Covers both no exclamation mark and one at the very start, which would leave the sheet
        // name empty.
        if (bang <= 0)
            return false;
        sheet = text.left(bang);
        rest = text.mid(bang + 1);
        return true;
    }
    QString name;
    // Inside the quotes a doubled quote stands for one, and a single quote must be followed by the
    // exclamation mark. 'My ''Data'''!B7 gives the sheet My 'Data' and the rest B7.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\'')) {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
            name += QLatin1Char('\'');
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('!')) {
            sheet = name;
            rest = text.mid(i + 2);
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// One side of a reference: "$B$7", "B7", "$B" (a column), "7" (a row); columns and rows count from 1.
struct Corner
{
    qint64 column = 0; // 0 when the side names no column
    qint64 row = 0;    // 0 when the side names no row
    bool columnAbsolute = false;
    bool rowAbsolute = false;
};

// Reads an optional column and then an optional row, and accepts the text only if all of it is
// used up. A dollar sign waits in pending until letters or digits claim it: in "$7" it passes to
// the row, while in "B$" nothing claims it and the corner is refused.
bool ParseCorner(QStringView text, Corner& corner)
{
    qsizetype i = 0;
    auto dollar = [&] {
        const bool found = i < text.size() && text[i] == QLatin1Char('$');
        if (found)
            ++i;
        return found;
    };
    bool pending = dollar();
    // Letters count in base 26 without a zero, so AA is 1 * 26 + 1 = 27. The limit to ASCII keeps
    // out letters of other scripts, for which the subtraction of A makes no sense.
    for (; i < text.size() && text[i].isLetter() && text[i].unicode() < 0x80; ++i)
        corner.column = std::min(corner.column * 26 + (text[i].toUpper().unicode() - u'A' + 1), kTooFar);
    if (corner.column > 0) {
        corner.columnAbsolute = pending;
        pending = dollar();
    }
    const qsizetype digits = i;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80; ++i)
        corner.row = std::min(corner.row * 10 + (text[i].unicode() - u'0'), kTooFar);
    if (i > digits) {
        if (corner.row == 0)
            return false; // rows count from 1
        corner.rowAbsolute = pending;
        pending = false;
    }
    return i == text.size() && !pending && (corner.column > 0 || corner.row > 0);
}

// The column is stored from 0 with the flags above it: a plain B gives 1 | 0x4000 | 0x8000 =
// 0xC001, and $B with an absolute row gives 1.
quint16 ColumnField(qint64 column, bool columnRelative, bool rowRelative)
{
    return quint16((column - 1) | (columnRelative ? kColumnRelative : 0) | (rowRelative ? kRowRelative : 0));
}

// NotHeld and Beyond both refuse a name but lead to different messages: the first for a form the
// format lacks, the second for a reference outside its grid.
enum class Parsed { Ok, NotHeld, Beyond };

// The tokens of a reference to one sheet: a cell, a range of cells, whole columns or whole rows.
Parsed Tokens(const QString& reference, quint16 sheetReference, QByteArray& formula)
{
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    Corner first;
    Corner last;
    // With a colon both sides must parse, so "B7:" is refused for its empty second corner.
    if (!ParseCorner(colon < 0 ? QStringView(reference) : QStringView(reference).left(colon), first)
        || (colon >= 0 && !ParseCorner(QStringView(reference).mid(colon + 1), last)))
        return Parsed::NotHeld;
    if (colon < 0) {
        // A lone "B" or "7" is not a cell; a whole column has to be written as "B:B".
        if (first.column == 0 || first.row == 0)
            return Parsed::NotHeld;
        if (first.column > kColumns || first.row > kRows)
            return Parsed::Beyond;
        // For $B$7 and sheet position 0 the fields are 0x3A, 0, row 6 and column 1.
        formula = Biff::Body()
                      .U8(kRef3d)
                      .U16(sheetReference)
                      .U16(quint16(first.row - 1))
                      .U16(ColumnField(first.column, !first.columnAbsolute, !first.rowAbsolute))
                      .Bytes();
        return Parsed::Ok;
    }
    const bool cells = first.column > 0 && first.row > 0 && last.column > 0 && last.row > 0;
    const bool columns = first.row == 0 && last.row == 0 && first.column > 0 && last.column > 0;
    const bool rows = first.column == 0 && last.column == 0 && first.row > 0 && last.row > 0;
    // Both corners must be of the same form, so a mix such as "A1:B" is refused.
    if (!cells && !columns && !rows)
        return Parsed::NotHeld;
    // Whole columns run over every row and whole rows over every column, fixed in place.
    if (columns) {
        // "$B:$C" becomes rows 0 to 65535 and columns 1 to 2 in the stored fields.
        first.row = 1;
        last.row = kRows;
        first.rowAbsolute = last.rowAbsolute = true;
    } else if (rows) {
        first.column = 1;
        last.column = kColumns;
        first.columnAbsolute = last.columnAbsolute = true;
    }
    // The corners are written in the order given, not sorted, so either may be the larger. The
    // check must come before the casts below, which would wrap a row past 65536 to a wrong one.
    if (std::max(first.column, last.column) > kColumns || std::max(first.row, last.row) > kRows)
        return Parsed::Beyond;
    formula = Biff::Body()
                  .U8(kArea3d)
                  .U16(sheetReference)
                  .U16(quint16(first.row - 1))
                  .U16(quint16(last.row - 1))
                  .U16(ColumnField(first.column, !first.columnAbsolute, !first.rowAbsolute))
                  .U16(ColumnField(last.column, !last.columnAbsolute, !last.rowAbsolute))
                  .Bytes();
    return Parsed::Ok;
}

int SheetIndex(const Sheets& book, const QString& name)
{
    for (int s = 0; s < book.SheetCount(); ++s)
        if (book.SheetAt(s).name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    return -1;
}

} // namespace

bool Encode(const Sheets& book, Encoded& out, QString& message)
{
    out = Encoded();
    for (const auto& [fullName, refersTo] : book.Names()) {
        DefinedName name;
        QString owner;
        // "Data!Total" is the name Total belonging to the sheet Data, and the length check below
        // counts just the part after the prefix.
        if (SplitSheet(fullName, owner, name.name)) {
            name.sheet = SheetIndex(book, owner);
            if (name.sheet < 0) {
                message = QorFormat(QorLang[QStringLiteral("the name %s belongs to the sheet %s, which the workbook "
                                                           "does not have")],
                                    fullName, owner);
                return false;
            }
        } else {
            name.name = fullName;
        }
        if (name.name.isEmpty() || name.name.size() > 255) {
            message = QorFormat(QorLang[QStringLiteral("the name %s is empty or longer than 255 characters")],
                                fullName);
            return false;
        }

        // "=Data!B7" and "Data!B7" are treated alike.
        QString formula = refersTo.trimmed();
        if (formula.startsWith(QLatin1Char('=')))
            formula = formula.mid(1).trimmed();
        QString sheetName;
        QString reference;
        int sheet = name.sheet; // a sheet's own name may leave its sheet out
        if (SplitSheet(formula, sheetName, reference)) {
            sheet = SheetIndex(book, sheetName);
            if (sheet < 0) {
                message = QorFormat(QorLang[QStringLiteral("the name %s refers to the sheet %s, which the workbook "
                                                           "does not have")],
                                    fullName, sheetName);
                return false;
            }
        } else {
            reference = formula;
        }
        // When the sheet is not listed yet, found is the end, and its distance is the position the
        // sheet will get when it is appended. With sheets 2 and 0 listed, sheet 0 gives 1 and
        // sheet 5 gives 2.
        auto found = std::find(out.referencedSheets.begin(), out.referencedSheets.end(), sheet);
        const quint16 sheetReference = quint16(found - out.referencedSheets.begin());
        // A negative sheet here means that neither the reference nor the name itself supplied one.
        const Parsed parsed = sheet < 0 ? Parsed::NotHeld : Tokens(reference, sheetReference, name.formula);
        if (parsed == Parsed::NotHeld) {
            message = QorFormat(QorLang[QStringLiteral("the name %s refers to %s, which the .xls format cannot hold "
                                                       "(a name there refers to a cell, a range, rows or columns of "
                                                       "one sheet)")],
                                fullName, refersTo);
            return false;
        }
        if (parsed == Parsed::Beyond) {
            message = QorFormat(QorLang[QStringLiteral("the name %s refers to %s, beyond the 65,536 rows and 256 "
                                                       "columns of the .xls format")],
                                fullName, refersTo);
            return false;
        }
        // Appending waits until the tokens are accepted, so a refused name adds no sheet. It may
        // also invalidate found, which must not be used afterwards.
        if (found == out.referencedSheets.end())
            out.referencedSheets.push_back(sheet);
        out.names.push_back(std::move(name));
    }
    return true;
}

} // namespace Excel::XlsNames
