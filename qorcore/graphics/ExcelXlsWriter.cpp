#include "qorcore/graphics/ExcelXlsWriter.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/BiffRecords.h"
#include "qorcore/graphics/ExcelXlsNames.h"
#include "qorcore/graphics/OleCompoundFile.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace Excel {

namespace {

using Biff::Body;

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSupBook = 0x01AE;
constexpr quint16 kExternSheet = 0x0017;
constexpr quint16 kName = 0x0018;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kWindow2 = 0x023E;

constexpr quint16 kGlobals = 0x0005;
constexpr quint16 kWorksheet = 0x0010;
constexpr quint16 kUtf16Codepage = 0x04B0;
// Fifteen style formats come first; the sixteenth, the first cell format, is the one every cell uses.
constexpr int kStyleFormats = 15;
constexpr quint16 kCellFormat = 15;

constexpr int kRows = 65536;
constexpr int kColumns = 256;
constexpr int kSheetNameLength = 31;
constexpr int kTextLength = 32767;
constexpr int kMaxSheets = 65535;
constexpr quint8 kNumError = 0x24;

QString DoesNotFit(const QString& detail)
{
    return QorFormat(QorLang[QStringLiteral("the workbook cannot be saved in the .xls format: %s")], detail);
}

bool ErrorCode(const QString& text, quint8& code)
{
    static const std::pair<const char*, quint8> kErrors[] = {
        { "#NULL!", 0x00 }, { "#DIV/0!", 0x07 }, { "#VALUE!", 0x0F }, { "#REF!", 0x17 },
        { "#NAME?", 0x1D }, { "#NUM!", kNumError }, { "#N/A", 0x2A },
    };
    for (const auto& [name, value] : kErrors)
        if (text == QLatin1String(name)) {
            code = value;
            return true;
        }
    return false;
}

// A cell's value as the format stores it.
struct Value
{
    enum Kind { None, Number, Text, Boolean, Error } kind = None;
    double number = 0;
    QString text;
    quint8 code = 0; // the boolean (0, 1) or the error's code
};

Value ValueOf(const Sheets::Cell& cell)
{
    Value value;
    if (!cell.value.isValid())
        return value;
    if (cell.value.typeId() == QMetaType::Bool) {
        value.kind = Value::Boolean;
        value.code = cell.value.toBool() ? 1 : 0;
    } else if (cell.value.typeId() == QMetaType::QString) {
        value.text = cell.value.toString();
        // An empty text is an empty cell, as a spreadsheet holds it (and some readers refuse an empty shared
        // string). An error's text that is not one of the format's errors stays text, so nothing is lost.
        if (value.text.isEmpty())
            return value;
        value.kind = cell.error && ErrorCode(value.text, value.code) ? Value::Error : Value::Text;
    } else {
        value.number = cell.value.toDouble();
        value.kind = Value::Number;
        // The format has no infinite or undefined numbers; they are what a spreadsheet computes them as.
        if (!std::isfinite(value.number)) {
            value.kind = Value::Error;
            value.code = kNumError;
        }
    }
    return value;
}

QString CellName(const Sheets::Sheet& sheet, int row, int column)
{
    return QorFormat(QStringLiteral("%s!%s%d"), sheet.name, WorkbookAddress::ColumnLetters(column), row);
}

// Whether every sheet, cell and text fits the format; the first that does not is named.
bool Fits(const Sheets& book, QString& message)
{
    if (book.SheetCount() > kMaxSheets) {
        message = DoesNotFit(QorLang[QStringLiteral("it has more than 65,535 sheets")]);
        return false;
    }
    for (int s = 0; s < book.SheetCount(); ++s) {
        const Sheets::Sheet& sheet = book.SheetAt(s);
        if (sheet.name.isEmpty() || sheet.name.size() > kSheetNameLength) {
            message = DoesNotFit(QorFormat(
                QorLang[QStringLiteral("the sheet name \"%s\" is empty or longer than 31 characters")], sheet.name));
            return false;
        }
        for (const auto& [place, cell] : sheet.cells) {
            const Value value = ValueOf(cell);
            if (value.kind == Value::None)
                continue;
            if (place.first > kRows || place.second > kColumns) {
                message = DoesNotFit(
                    QorFormat(QorLang[QStringLiteral("the cell %s lies beyond its 65,536 rows and 256 columns")],
                              CellName(sheet, place.first, place.second)));
                return false;
            }
            if (value.kind == Value::Text && value.text.size() > kTextLength) {
                message = DoesNotFit(
                    QorFormat(QorLang[QStringLiteral("the text in %s is longer than the 32,767 characters of a cell")],
                              CellName(sheet, place.first, place.second)));
                return false;
            }
        }
    }
    return true;
}

QByteArray Bof(quint16 kind)
{
    // Version 8, the build and year of the spreadsheet version that brought it, no history flags, and the
    // lowest version that reads the file (6 and up).
    return Body().U16(0x0600).U16(kind).U16(0x0DBB).U16(0x07CC).U32(0).U32(0x06).Bytes();
}

// The global formatting every workbook carries: five fonts, the style formats, one cell format and the Normal
// style.
void WriteFormatting(Biff::Stream& out)
{
    const QByteArray font = Body()
                                .U16(200)    // 10 points, in twentieths
                                .U16(0)      // no attributes
                                .U16(0x7FFF) // the window's text colour
                                .U16(400)    // normal weight
                                .U16(0)      // neither superscript nor subscript
                                .U8(0)       // not underlined
                                .U8(0)       // family
                                .U8(0)       // character set
                                .U8(0)
                                .Append(Biff::ShortString(QStringLiteral("Arial")))
                                .Bytes();
    for (int i = 0; i < 5; ++i)
        out.Record(kFont, font);
    // Font 0, the General number format, bottom alignment, automatic pattern colours.
    auto format = [](quint16 kind) {
        return Body().U16(0).U16(0).U16(kind).U8(0x20).U8(0).U8(0).U8(0).U32(0).U32(0).U16(0x20C0).Bytes();
    };
    for (int i = 0; i < kStyleFormats; ++i)
        out.Record(kXf, format(0xFFF5)); // a locked style format without a parent
    out.Record(kXf, format(0x0001));     // a locked cell format of style 0
    out.Record(kStyle, Body().U16(0x8000).U8(0).U8(0xFF).Bytes()); // the built-in Normal style of format 0
}

void WriteNames(Biff::Stream& out, const Sheets& book, const XlsNames::Encoded& names)
{
    if (names.names.empty())
        return;
    // The workbook's own sheets, and one reference a sheet the names refer to.
    out.Record(kSupBook, Body().U16(quint16(book.SheetCount())).U16(0x0401).Bytes());
    Biff::ContinuedRecord references(out, kExternSheet);
    references.Whole(Body().U16(quint16(names.referencedSheets.size())).Bytes());
    for (int sheet : names.referencedSheets)
        references.Whole(Body().U16(0).U16(quint16(sheet)).U16(quint16(sheet)).Bytes());
    references.Finish();
    for (const XlsNames::DefinedName& name : names.names)
        out.Record(kName, Body()
                              .U16(0) // visible, not a function, not built in
                              .U8(0)  // no shortcut key
                              .U8(quint8(name.name.size()))
                              .U16(quint16(name.formula.size()))
                              .U16(0)
                              .U16(quint16(name.sheet + 1)) // 0 for the workbook, else the sheet from 1
                              .U32(0)                       // no menu, description, help or status texts
                              .Append(Biff::StringWithoutCount(name.name))
                              .Append(name.formula)
                              .Bytes());
}

// The shared strings, each once, and the index that finds every eighth or so of them in the stream.
void WriteStrings(Biff::Stream& out, const std::vector<QString>& strings, quint32 uses)
{
    const quint16 perBucket = quint16(std::max<std::size_t>(8, (strings.size() + 127) / 128));
    Biff::ContinuedRecord table(out, kSst);
    table.Whole(Body().U32(uses).U32(quint32(strings.size())).Bytes());
    std::vector<Biff::ContinuedRecord::Place> buckets;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const Biff::ContinuedRecord::Place place = table.String(strings[i]);
        if (i % perBucket == 0)
            buckets.push_back(place);
    }
    table.Finish();
    Body index;
    index.U16(perBucket);
    for (const auto& bucket : buckets)
        index.U32(bucket.streamPosition).U16(bucket.frameOffset).U16(0);
    out.Record(kExtSst, index.Bytes());
}

void WriteSheet(Biff::Stream& out, const Sheets::Sheet& sheet, bool first, const QHash<QString, quint32>& strings)
{
    out.Record(kBof, Bof(kWorksheet));
    int firstRow = kRows;
    int lastRow = 0;
    int firstColumn = kColumns;
    int lastColumn = 0;
    for (const auto& [place, cell] : sheet.cells)
        if (ValueOf(cell).kind != Value::None) {
            firstRow = std::min(firstRow, place.first);
            lastRow = std::max(lastRow, place.first);
            firstColumn = std::min(firstColumn, place.second);
            lastColumn = std::max(lastColumn, place.second);
        }
    // The used area from its first row and column to one past its last, all 0 for an empty sheet.
    if (lastRow == 0)
        firstRow = firstColumn = 1;
    out.Record(kDimensions, Body()
                                .U32(quint32(firstRow - 1))
                                .U32(quint32(lastRow))
                                .U16(quint16(firstColumn - 1))
                                .U16(quint16(lastColumn))
                                .U16(0)
                                .Bytes());
    for (const auto& [place, cell] : sheet.cells) {
        const Value value = ValueOf(cell);
        if (value.kind == Value::None)
            continue;
        Body body;
        body.U16(quint16(place.first - 1)).U16(quint16(place.second - 1)).U16(kCellFormat);
        switch (value.kind) {
        case Value::Number: out.Record(kNumber, body.F64(value.number).Bytes()); break;
        case Value::Text: out.Record(kLabelSst, body.U32(strings.value(value.text)).Bytes()); break;
        case Value::Boolean: out.Record(kBoolErr, body.U8(value.code).U8(0).Bytes()); break;
        case Value::Error: out.Record(kBoolErr, body.U8(value.code).U8(1).Bytes()); break;
        case Value::None: break;
        }
    }
    // Grid lines, headers, zeros and outline symbols shown; the first sheet is the selected and active one.
    const quint16 window = quint16(0x00B6 | (first ? 0x0600 : 0));
    out.Record(kWindow2, Body().U16(window).U16(0).U16(0).U16(0x40).U16(0).U16(0).U16(0).U32(0).Bytes());
    out.Record(kEof, {});
}

} // namespace

bool XlsWriter::WorkbookStream(const Sheets& book, QByteArray& stream, QString& message)
{
    stream.clear();
    if (!Fits(book, message))
        return false;
    XlsNames::Encoded names;
    QString detail;
    if (!XlsNames::Encode(book, names, detail)) {
        message = DoesNotFit(detail);
        return false;
    }
    QHash<QString, quint32> index;
    std::vector<QString> strings;
    quint32 uses = 0;
    for (int s = 0; s < book.SheetCount(); ++s)
        for (const auto& [place, cell] : book.SheetAt(s).cells) {
            const Value value = ValueOf(cell);
            if (value.kind != Value::Text)
                continue;
            ++uses;
            if (!index.contains(value.text)) {
                index.insert(value.text, quint32(strings.size()));
                strings.push_back(value.text);
            }
        }

    Biff::Stream out;
    out.Record(kBof, Bof(kGlobals));
    out.Record(kCodepage, Body().U16(kUtf16Codepage).Bytes());
    // One window showing the first sheet, with scroll bars and sheet tabs.
    out.Record(kWindow1,
               Body().U16(0).U16(0).U16(0x3000).U16(0x2000).U16(0x0038).U16(0).U16(0).U16(1).U16(600).Bytes());
    out.Record(kDateMode, Body().U16(0).Bytes()); // dates count from 1900
    WriteFormatting(out);
    // Each sheet's place in the stream is known once the global records are written; it is filled in then.
    std::vector<qsizetype> sheetPlaces;
    for (int s = 0; s < book.SheetCount(); ++s) {
        sheetPlaces.push_back(out.Position() + 4);
        out.Record(kBoundSheet, Body().U32(0).U8(0).U8(0).Append(Biff::ShortString(book.SheetAt(s).name)).Bytes());
    }
    WriteNames(out, book, names);
    WriteStrings(out, strings, uses);
    out.Record(kEof, {});

    for (int s = 0; s < book.SheetCount(); ++s) {
        out.Patch32(sheetPlaces[std::size_t(s)], quint32(out.Position()));
        WriteSheet(out, book.SheetAt(s), s == 0, index);
    }
    stream = out.Bytes();
    return true;
}

bool XlsWriter::File(const Sheets& book, QByteArray& file, QString& message)
{
    QByteArray stream;
    return WorkbookStream(book, stream, message)
           && OleCompoundFile::SingleStream(QStringLiteral("Workbook"), stream, file, message);
}

} // namespace Excel
