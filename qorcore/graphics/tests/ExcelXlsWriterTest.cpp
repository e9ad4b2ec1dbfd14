#include "qorcore/graphics/BiffRecords.h"
#include "qorcore/graphics/ExcelWorkbook.h"
#include "qorcore/graphics/ExcelXlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "WorkbookTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// A named namespace: the test units are compiled in batches, beside other units' helpers of the same names.
namespace XlsWriterTest {

using Excel::Sheets;
using Excel::Workbook;
using Excel::XlsWriter;

using WorkbookTestFiles::FileBytes;
using WorkbookTestFiles::Fixture;

// Bytes written down as hex, with spaces between them for reading.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray Repeated(const QByteArray& unit, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += unit;
    return bytes;
}

// ---- the record layer ----

// A string that does not fit its frame goes on in a CONTINUE record that starts again with the flag byte, never in
// the middle of a character; a string's count and flag are never parted from its first character.
TEST(XlsRecords, StringsCarriedOnInContinueRecords)
{
    struct Case
    {
        const char* what;
        QByteArray before; // what the record holds before the string
        QString text;
        QByteArray expected;
    };
    const QString omega(4200, QChar(0x03A9));
    const Case cases[] = {
        { "one byte a character", Hex("01000000 01000000"), QString(8230, QLatin1Char('a')),
          Hex("fc00 2020 01000000 01000000 2620 00") + QByteArray(8213, 'a') + Hex("3c00 1200 00")
              + QByteArray(17, 'a') },
        // 8,213 bytes are left after the count and flag: 4,106 characters of two bytes, one byte unused.
        { "two bytes a character", Hex("01000000 01000000"), omega,
          Hex("fc00 1f20 01000000 01000000 6810 01") + Repeated(Hex("a903"), 4106) + Hex("3c00 bd00 01")
              + Repeated(Hex("a903"), 94) },
        { "count and flag kept together", QByteArray(8222, 'x'), QStringLiteral("xy"),
          Hex("fc00 1e20") + QByteArray(8222, 'x') + Hex("3c00 0500 0200 00") + "xy" },
    };
    for (const Case& c : cases) {
        Excel::Biff::Stream stream;
        Excel::Biff::ContinuedRecord record(stream, 0x00FC);
        record.Whole(c.before);
        record.String(c.text);
        record.Finish();
        EXPECT_EQ(stream.Bytes().size(), c.expected.size()) << c.what;
        EXPECT_TRUE(stream.Bytes() == c.expected) << c.what;
    }
}

// ---- the workbook stream and the file ----

// What another reader finds first, worked out by hand from the format: the globals' BOF, the code page (UTF-16),
// the window, the 1900 date system and the first font; the sheet's BOF where its BOUNDSHEET record says it is; the
// compound file's header.
TEST(XlsSave, FirstRecordsAndCompoundFileHeader)
{
    Sheets book;
    QByteArray stream;
    QString message;
    ASSERT_TRUE(XlsWriter::WorkbookStream(book, stream, message)) << message.toStdString();
    const QByteArray head = Hex("0908 1000 0006 0500 bb0d cc07 00000000 06000000" // BOF of the globals
                                "4200 0200 b004"                                  // CODEPAGE 1200
                                "3d00 1200 0000 0000 0030 0020 3800 0000 0000 0100 5802" // WINDOW1
                                "2200 0200 0000"                                         // DATEMODE
                                "3100 1500 c800 0000 ff7f 9001 0000 00 00 00 00 05 00 417269616c"); // FONT
    EXPECT_EQ(stream.left(head.size()).toHex(' '), head.toHex(' '));

    // BOUNDSHEET: the sheet's place, visible, a worksheet, "Sheet1" one byte a character.
    const QByteArray boundSheetTail = Hex("0000 06 00") + "Sheet1";
    const qsizetype boundSheet = stream.indexOf(Hex("8500 0e00"));
    ASSERT_GT(boundSheet, 0);
    EXPECT_EQ(stream.mid(boundSheet + 8, boundSheetTail.size()), boundSheetTail);
    const quint32 sheetAt = quint8(stream[boundSheet + 4]) | quint8(stream[boundSheet + 5]) << 8
                            | quint8(stream[boundSheet + 6]) << 16 | quint32(quint8(stream[boundSheet + 7])) << 24;
    EXPECT_EQ(stream.mid(sheetAt, 24).toHex(' '),
              Hex("0908 1000 0006 1000 bb0d cc07 00000000 06000000" // BOF of a worksheet
                  "0002 0e00")                                      // DIMENSIONS follows
                  .toHex(' '));
    EXPECT_TRUE(stream.endsWith(Hex("0a00 0000"))) << "the sheet ends with EOF";

    QByteArray file;
    ASSERT_TRUE(XlsWriter::File(book, file, message)) << message.toStdString();
    // Signature, no class id, version 3 with 512-byte sectors and 64-byte short sectors, little-endian; streams
    // under 4,096 bytes live in the short-stream area.
    EXPECT_EQ(file.left(44).toHex(' '),
              Hex("d0cf11e0a1b11ae1 00000000000000000000000000000000 3e00 0300 feff 0900 0600 000000000000 00000000")
                  .toHex(' '));
    EXPECT_EQ(file.mid(56, 4).toHex(' '), Hex("00100000").toHex(' '));
    EXPECT_TRUE(file.contains(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18))) << "the stream is named Workbook";
}

// ---- read back by the project's reader and by another ----

QString Xlrd()
{
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral("import xlrd") });
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return QStringLiteral("/usr/bin/python3");
}

// Reads a saved file with xlrd (Debian's python3-xlrd), which shares nothing with the writer: each sheet's name
// and non-empty cells ([row, column, xlrd's type, value], from 1), and each name with its scope and the area it
// covers ([name, scope, sheet, first row, last row, first column, last column], from 1).
QJsonObject ReadWithXlrd(const QString& python, const QString& path)
{
    QProcess reader;
    reader.start(python, { QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], ragged_rows=True)
out = {"sheets": [], "names": []}
for sheet in book.sheets():
    cells = [[r + 1, c + 1, sheet.cell_type(r, c), sheet.cell_value(r, c)]
             for r in range(sheet.nrows) for c in range(sheet.row_len(r))
             if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY]
    out["sheets"].append({"name": sheet.name, "cells": cells})
for name in book.name_obj_list:
    sheet, rlo, rhi, clo, chi = name.area2d()
    out["names"].append([name.name, name.scope, sheet.name, rlo + 1, rhi, clo + 1, chi])
print(json.dumps(out))
)"),
                           path });
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Whether a cell holds a value: an empty text is an empty cell.
bool HoldsValue(const Sheets::Cell& cell)
{
    return cell.value.isValid() && !(cell.value.typeId() == QMetaType::QString && cell.value.toString().isEmpty());
}

// The cell as xlrd gives it: [row, column, type, value], its types 1 text, 2 number, 4 boolean, 5 error (by code).
QJsonArray XlrdCell(int row, int column, const Sheets::Cell& cell)
{
    static const QMap<QString, int> kErrorCodes{ { QStringLiteral("#DIV/0!"), 7 }, { QStringLiteral("#N/A"), 42 },
                                                 { QStringLiteral("#NUM!"), 36 }, { QStringLiteral("#REF!"), 23 } };
    const QVariant& value = cell.value;
    if (value.typeId() == QMetaType::Bool)
        return { row, column, 4, value.toBool() ? 1 : 0 };
    if (cell.error)
        return { row, column, 5, kErrorCodes.value(value.toString(), -1) };
    if (value.typeId() == QMetaType::Double && !std::isfinite(value.toDouble()))
        return { row, column, 5, 36 }; // #NUM!, as a spreadsheet computes it
    if (value.typeId() == QMetaType::QString)
        return { row, column, 1, value.toString() };
    return { row, column, 2, value.toDouble() };
}

void ExpectXlrdFinds(const Sheets& book, const QJsonObject& read)
{
    const QJsonArray sheets = read[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), book.SheetCount());
    for (int s = 0; s < book.SheetCount(); ++s) {
        const Sheets::Sheet& sheet = book.SheetAt(s);
        EXPECT_EQ(sheets[s][QStringLiteral("name")].toString(), sheet.name);
        QJsonArray expected;
        for (const auto& [place, cell] : sheet.cells)
            if (HoldsValue(cell))
                expected.append(XlrdCell(place.first, place.second, cell));
        const QJsonArray cells = sheets[s][QStringLiteral("cells")].toArray();
        EXPECT_EQ(cells.size(), expected.size()) << sheet.name.toStdString();
        for (qsizetype i = 0; i < std::min(cells.size(), expected.size()); ++i)
            EXPECT_EQ(cells[i], expected[i]) << sheet.name.toStdString() << " cell " << i << ": "
                                             << QJsonDocument(cells[i].toArray()).toJson().constData();
    }
}

// The values the project's own reader finds again. It reads numbers and texts; a boolean comes back as its number,
// and an error value as its code, which is not compared.
void ExpectOwnReaderFinds(const Sheets& book, const QString& path)
{
    Workbook reopened;
    QString message;
    ASSERT_EQ(reopened.OpenExistingWorkbook(path, message), 1) << message.toStdString();
    const Sheets& read = *reopened.GetSheets();
    ASSERT_EQ(read.SheetCount(), book.SheetCount());
    for (int s = 0; s < book.SheetCount(); ++s) {
        const Sheets::Sheet& sheet = book.SheetAt(s);
        EXPECT_EQ(read.SheetAt(s).name, sheet.name);
        std::map<std::pair<int, int>, QVariant> expected;
        for (const auto& [place, cell] : sheet.cells)
            if (HoldsValue(cell) && !cell.error
                && !(cell.value.typeId() == QMetaType::Double && !std::isfinite(cell.value.toDouble())))
                expected[place] = cell.value.typeId() == QMetaType::Bool ? QVariant(cell.value.toBool() ? 1.0 : 0.0)
                                                                         : cell.value;
        std::map<std::pair<int, int>, QVariant> found;
        for (const auto& [place, cell] : read.SheetAt(s).cells)
            if (!sheet.cells.count(place) || expected.count(place))
                found[place] = cell.value;
        EXPECT_EQ(found, expected) << sheet.name.toStdString();
    }
}

QString Text300(int seed, bool wide)
{
    QString text;
    for (int i = 0; text.size() < 300; ++i)
        text += wide ? QChar(0x0410 + (seed + i) % 32) : QChar(u'a' + (seed + i) % 26);
    return text;
}

// Several sheets, every kind of value, non-ASCII texts, long texts that run over into CONTINUE records, and names
// of the workbook and of sheets.
TEST(XlsSave, EveryValueAndNameIsReadBack)
{
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    Sheets& sheets = *book.GetSheets();
    Sheets::Sheet& data = *sheets.FindSheet(QString());
    data.name = QStringLiteral("Data");
    data.cells[{ 1, 1 }].value = 12.5;
    data.cells[{ 2, 1 }].value = -3.0;
    data.cells[{ 3, 1 }].value = 1e300;
    data.cells[{ 4, 1 }].value = qInf(); // a number the format has no room for
    data.cells[{ 1, 2 }].value = QStringLiteral("alpha");
    data.cells[{ 2, 2 }].value = QStringLiteral("Grüße Ω 测试");
    data.cells[{ 3, 2 }].value = Text300(0, false);
    data.cells[{ 4, 2 }].value = Text300(0, true);
    data.cells[{ 5, 2 }].value = QString(); // an empty cell to every reader
    data.cells[{ 1, 3 }].value = true;
    data.cells[{ 2, 3 }].value = false;
    data.cells[{ 1, 4 }].value = QStringLiteral("#DIV/0!");
    data.cells[{ 1, 4 }].error = true;
    data.cells[{ 2, 4 }].value = QStringLiteral("#N/A");
    data.cells[{ 2, 4 }].error = true;
    data.cells[{ 3, 4 }].value = QStringLiteral("#REF!");
    data.cells[{ 3, 4 }].error = true;
    data.cells[{ 6, 6 }].bold = true;                     // formatting alone holds no value
    Sheets::Sheet& wide = sheets.AddSheet(QStringLiteral("Ünïcode Ω"));
    for (int i = 0; i < 40; ++i)
        wide.cells[{ i + 1, 1 }].value = Text300(i, i % 2 == 1); // about 18 KB of strings
    wide.cells[{ 65536, 256 }].value = QStringLiteral("alpha"); // the last cell there is, sharing Data's string
    sheets.AddSheet(QStringLiteral("Empty"));
    // Text written over an error value is text, even the text of an error.
    book.SetOutputMode(Workbook::Overwrite);
    book.SetOutputAddress(Excel::WorkbookAddress(QStringLiteral("Data!D3")));
    ASSERT_EQ(book.Write(QStringLiteral("#N/A"), false, 0, 0, message), 1);
    sheets.DefineName(QStringLiteral("Results"), QStringLiteral("='Ünïcode Ω'!$B$2:$C$5"));
    sheets.DefineName(QStringLiteral("Data!Local"), QStringLiteral("=Data!$A$2"));
    sheets.DefineName(QStringLiteral("'Ünïcode Ω'!Columns"), QStringLiteral("='Ünïcode Ω'!$C:$D"));
    sheets.DefineName(QStringLiteral("Rows"), QStringLiteral("=Data!$3:$4"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xls"));
    ASSERT_EQ(book.SaveAs(path, false, message), 1) << message.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("report.xls") });

    ExpectOwnReaderFinds(sheets, path);
    const QString python = Xlrd();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with xlrd (Debian's python3-xlrd) is not installed: the other reader did not run";
    const QJsonObject read = ReadWithXlrd(python, path);
    ExpectXlrdFinds(sheets, read);
    EXPECT_TRUE(read[QStringLiteral("sheets")][0][QStringLiteral("cells")].toArray().contains(
        QJsonArray{ 3, 4, 1, QStringLiteral("#N/A") }));
    // xlrd cuts an area at the last row and column its sheet uses: the whole rows end at column D of Data.
    EXPECT_EQ(QJsonDocument(read[QStringLiteral("names")].toArray()).toJson(QJsonDocument::Compact).toStdString(),
              QJsonDocument::fromJson(R"([["Results", -1, "Ünïcode Ω", 2, 5, 2, 3], ["Local", 0, "Data", 2, 2, 1, 1],
                                          ["Columns", 1, "Ünïcode Ω", 1, 65536, 3, 4],
                                          ["Rows", -1, "Data", 3, 4, 1, 4]])")
                  .toJson(QJsonDocument::Compact)
                  .toStdString());
}

// The workbook another program wrote, opened and saved as .xls, holds the same values and names.
TEST(XlsSave, OpenXmlWorkbookSavedAsXlsReadsTheSame)
{
    Workbook book;
    QString message;
    ASSERT_EQ(book.OpenExistingWorkbook(Fixture("two_sheets.xlsx"), message), 1) << message.toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("two_sheets.xls"));
    ASSERT_EQ(book.SaveAs(path, false, message), 1) << message.toStdString();

    ExpectOwnReaderFinds(*book.GetSheets(), path);
    const QString python = Xlrd();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with xlrd (Debian's python3-xlrd) is not installed: the other reader did not run";
    const QJsonObject read = ReadWithXlrd(python, path);
    ExpectXlrdFinds(*book.GetSheets(), read);
    EXPECT_EQ(QJsonDocument(read[QStringLiteral("names")].toArray()).toJson(QJsonDocument::Compact).toStdString(),
              R"([["Results",-1,"Second Sheet",2,5,2,3],["Local",0,"Data",2,2,1,1]])");
}

// A workbook beyond the format is refused with what does not fit; nothing is written and a file already there
// stays as it was.
TEST(XlsSave, WhatDoesNotFitIsRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(Sheets&)> change;
        const char* message;
    };
    const Case cases[] = {
        { "row 65,537", [](Sheets& s) { s.SheetAt(0).cells[{ 65537, 1 }].value = 1.0; },
          "the cell Sheet1!A65537 lies beyond its 65,536 rows and 256 columns" },
        { "column 257", [](Sheets& s) { s.SheetAt(0).cells[{ 1, 257 }].value = 1.0; },
          "the cell Sheet1!IW1 lies beyond its 65,536 rows and 256 columns" },
        { "a 32-character sheet name", [](Sheets& s) { s.AddSheet(QString(32, QLatin1Char('n'))); },
          "the sheet name \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" is empty or longer than 31 characters" },
        { "a text of 32,768 characters",
          [](Sheets& s) { s.SheetAt(0).cells[{ 2, 2 }].value = QString(32768, QLatin1Char('t')); },
          "the text in Sheet1!B2 is longer than the 32,767 characters of a cell" },
        { "a name of a sheet not there",
          [](Sheets& s) { s.DefineName(QStringLiteral("Gone!N"), QStringLiteral("=A1")); },
          "the name Gone!N belongs to the sheet Gone, which the workbook does not have" },
        { "a name into a sheet not there",
          [](Sheets& s) { s.DefineName(QStringLiteral("N"), QStringLiteral("='Old Data'!$A$1")); },
          "the name N refers to the sheet Old Data, which the workbook does not have" },
        { "a name of a computed value", [](Sheets& s) { s.DefineName(QStringLiteral("N"), QStringLiteral("=1+2")); },
          "the name N refers to =1+2, which the .xls format cannot hold (a name there refers to a cell, a range, "
          "rows or columns of one sheet)" },
        { "a name beyond the rows",
          [](Sheets& s) { s.DefineName(QStringLiteral("N"), QStringLiteral("=Sheet1!$A$1:$B$65537")); },
          "the name N refers to =Sheet1!$A$1:$B$65537, beyond the 65,536 rows and 256 columns of the .xls format" },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.xls"));
    for (const Case& c : cases) {
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("the workbook saved before");
        }
        Workbook book;
        QString message;
        ASSERT_EQ(book.CreateNewWorkbook(message), 1);
        ASSERT_EQ(book.Write(QVariant(4.5), message), 1);
        c.change(*book.GetSheets());
        EXPECT_EQ(book.SaveAs(path, true, message), 0) << c.what;
        EXPECT_EQ(message.toStdString(),
                  std::string("the workbook cannot be saved in the .xls format: ") + c.message)
            << c.what;
        EXPECT_EQ(FileBytes(path), QByteArray("the workbook saved before")) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("kept.xls") })
            << c.what;
    }
}

} // namespace XlsWriterTest
