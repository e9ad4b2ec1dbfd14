/*
 * The tests drive a Workbook in memory and then check it twice: at once through its Sheets, and
 * after saving through a Python process that reads the file and prints JSON. A typical test
 * creates the workbook, sets an output address and writes. Each successful write leaves the
 * address below what it wrote, so consecutive writes run down a column. Files go to a temporary
 * directory, and ReadBack, SheetNamed and CellOf turn the saved file into strings to compare.
 * Cancelling goes through the global StopNow, which outlives a test, so a test that sets it must
 * put it back to 0.
 */
#include "qorcore/graphics/ExcelWorkbook.h"

#include "qorcore/foundation/StopNow.h"
#include "qorcore/graphics/GReportTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Excel::Sheets;
using Excel::Workbook;
using Excel::WorkbookAddress;

// Reads a saved workbook with openpyxl, a reader that shares no code with the writer: per sheet the cells (value,
// openpyxl's data type, bold, font colour, fill colour, alignment), merged ranges, row heights and picture
// anchors (from the drawing parts, which openpyxl reads only with an imaging library), and the defined names.
const char* const kReader = R"(
import json, re, sys, zipfile, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": [], "names": sorted(n.name for n in book.defined_names.definedName), "pictures": []}
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in sorted(n for n in z.namelist() if n.startswith("xl/drawings/drawing")):
        for col, row in re.findall(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>-?\d+</xdr:colOff>"
                                   r"<xdr:row>(\d+)</xdr:row>", z.read(name).decode()):
            out["pictures"].append([int(row) + 1, int(col) + 1])
for ws in book.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            colour = c.font.color.rgb if c.font.color is not None and c.font.color.type == "rgb" else None
            fill = c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None
            cells[c.coordinate] = [c.value, c.data_type, bool(c.font.b), colour, fill, c.alignment.horizontal]
    out["sheets"].append({
        "name": ws.title, "cells": cells,
        "merged": sorted(str(r) for r in ws.merged_cells.ranges),
        "heights": {str(k): v.height for k, v in ws.row_dimensions.items() if v.height is not None}})
print(json.dumps(out))
)";

// Runs the script above with the path as its argument and parses what it prints. The checks are
// EXPECT because ASSERT needs a function that returns void. After a failure the result is an empty
// object, so the caller's own checks go on and fail as well.
QJsonObject ReadBack(const QString& path)
{
    // The system's interpreter comes first and PATH is searched when it is absent, so another
    // python3 earlier in PATH, perhaps without openpyxl, does not take its place.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStandardPaths::findExecutable(QStringLiteral("python3"));
    EXPECT_FALSE(python.isEmpty()) << "python3 with openpyxl is needed to read the workbook back";
    if (python.isEmpty())
        return {};
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    // The wait is up to 60,000 ms. QProcess buffers both output channels meanwhile, so reading
    // them after the end loses nothing.
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    // Output that is not JSON gives a null document, whose object is empty.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Finds a sheet by its exact name, case included. A missing sheet is recorded as a failure without
// ending the test, and the empty object returned makes every later CellOf on it give "[]".
QJsonObject SheetNamed(const QJsonObject& book, const QString& name)
{
    for (const QJsonValue sheet : book[QStringLiteral("sheets")].toArray())
        if (sheet[QStringLiteral("name")].toString() == name)
            return sheet.toObject();
    ADD_FAILURE() << "no sheet " << name.toStdString();
    return {};
}

// The cell as compact JSON: [value, type, bold, font colour, fill colour, alignment].
std::string CellOf(const QJsonObject& sheet, const char* coordinate)
{
    // Indexing a coordinate that is absent gives an undefined value, whose array is empty, so the
    // result is "[]". The script leaves out cells without a value, so a cell that has formatting
    // alone reads the same way as one that was not written.
    const QJsonArray cell = sheet[QStringLiteral("cells")][QString::fromLatin1(coordinate)].toArray();
    return QJsonDocument(cell).toJson(QJsonDocument::Compact).toStdString();
}

// Looks into the workbook without saving it. Rows and columns count from 1 and the row comes
// first, so A4 is {4, 1}. A missing sheet and a missing cell both give an invalid QVariant. With
// an empty name the tests reach the sheet a new workbook starts with.
QVariant ValueAt(Workbook& book, const QString& sheet, int row, int column)
{
    Sheets::Sheet* found = book.GetSheets()->FindSheet(sheet);
    if (!found)
        return {};
    const auto cell = found->cells.find({row, column});
    return cell == found->cells.end() ? QVariant() : cell->second.value;
}

TEST(ExcelWorkbookAddress, ParsingAndMoves)
{
    struct Case
    {
        const char* text;
        const char* sheet;
        const char* cell;
    };
    // A cell is letters followed by digits. "7B" and "B" are not, so the cell falls back to A1
    // while the sheet name is kept. Spaces around either part are dropped, letters become
    // capitals, and nothing before the "!" gives an empty sheet name.
    const Case cases[] = {
        {"Data!b7", "Data", "B7"}, {"Data", "Data", "A1"}, {"Data!7B", "Data", "A1"},
        {" My Data ! aa12 ", "My Data", "AA12"}, {"!C3", "", "C3"}, {"Data!B", "Data", "A1"},
    };
    for (const Case& c : cases) {
        const WorkbookAddress address(QString::fromLatin1(c.text));
        EXPECT_EQ(address.GetWorksheet(), QString::fromLatin1(c.sheet)) << c.text;
        EXPECT_EQ(address.GetCell(), QString::fromLatin1(c.cell)) << c.text;
    }

    struct Move
    {
        const char* from;
        void (WorkbookAddress::*move)();
        const char* to;
    };
    // Column letters carry like digits: Z is 26 and the next is AA, 27; AZ is 52 and the next is
    // BA, 53. At column A and at row 1 a move outward leaves the address where it is.
    const Move moves[] = {
        {"S!Z3", &WorkbookAddress::MoveRight, "AA3"},
        {"S!AZ3", &WorkbookAddress::MoveRight, "BA3"},
        {"S!AA3", &WorkbookAddress::MoveLeft, "Z3"},
        {"S!B3", &WorkbookAddress::MoveLeft, "A3"},
        {"S!A5", &WorkbookAddress::MoveLeft, "A5"},
        {"S!C1", &WorkbookAddress::MoveUp, "C1"},
        {"S!C9", &WorkbookAddress::MoveDown, "C10"},
    };
    for (const Move& m : moves) {
        WorkbookAddress address(QString::fromLatin1(m.from));
        (address.*m.move)();
        EXPECT_EQ(address.GetCell(), QString::fromLatin1(m.to)) << m.from;
    }

    WorkbookAddress c5(QStringLiteral("S!C5"));
    c5.MakeRowAddress();
    EXPECT_EQ(c5.GetCell(), QStringLiteral("5:5"));
    // The column form is made from the address that already became 5:5, so turning it into a row
    // must not lose the column C.
    c5.MakeColAddress();
    EXPECT_EQ(c5.GetCell(), QStringLiteral("C:C"));
    // Letters count in base 26 without a zero: AAA is 1*676 + 1*26 + 1 = 703, the first column
    // with three letters after ZZ, 702.
    EXPECT_EQ(WorkbookAddress::ColumnLetters(703), QStringLiteral("AAA"));
    EXPECT_EQ(WorkbookAddress::ColumnNumber(QStringLiteral("AAA")), 703);
}

TEST(ExcelWorkbook, NothingHappensWithoutAWorkbookAndAFailedSaveKeepsTheFile)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's report");
    file.close();

    Workbook book;
    QString message;
    const QString needBook = QStringLiteral("Need to create a new workbook or open an existing workbook first");
    EXPECT_EQ(book.Write(QStringLiteral("x"), false, 0, 0, message), 0);
    EXPECT_EQ(message, needBook);
    QString read;
    EXPECT_EQ(book.Read(read, message), 0);
    EXPECT_EQ(message, needBook);
    EXPECT_EQ(book.SaveAs(dir.filePath(QStringLiteral("report.xlsx")), true, message), 0);
    EXPECT_EQ(message, needBook);
    // This path has an extension that is refused further down, yet the missing workbook is what
    // gets reported, so that check has to come before the one on the format.
    EXPECT_EQ(book.SaveAs(report, true, message), 0);
    EXPECT_EQ(message, needBook);

    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    // Replacing is allowed here, so the refusal comes from the format alone and must happen before
    // the existing file is opened for writing.
    EXPECT_EQ(book.SaveAs(report, true, message), 0);
    EXPECT_EQ(message, QStringLiteral("Invalid Excel File Format"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the user's report"));
    file.close();
    // Hidden files are listed too, so a temporary file left behind by the failed save would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});

    EXPECT_EQ(book.OpenExistingWorkbook(dir.filePath(QStringLiteral("none.xlsx")), message), 0);
    EXPECT_EQ(message, QStringLiteral("specified file does not exist"));
}

// Insert mode at A1 of a sheet that has content: the three texts land in A1 to A3 and the earlier rows move down
// by three. Text that looks like a formula stays text in the saved file.
TEST(ExcelWorkbook, InsertModePushesEarlierRowsDownAndTextStaysText)
{
    QTemporaryDir dir;
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    book.SetOutputMode(Workbook::Overwrite);
    // The new workbook has no sheet Data; writing to the address creates it.
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Data!A1")));
    ASSERT_EQ(book.Write(QVariant(QStringLiteral("old 1")), message), 1) << message.toStdString();
    ASSERT_EQ(book.Write(QVariant(2.5), message), 1);

    book.SetOutputMode(Workbook::Insert);
    // The sheet is named in small letters on purpose: names match without regard to case. A
    // case-sensitive search would add a third sheet, and the count of 2 below (Sheet1 and Data)
    // would fail.
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("data!A1")));
    ASSERT_EQ(book.Write(QStringLiteral("=1+2"), true, 0x0000FF, Workbook::Right, message), 1);
    ASSERT_EQ(book.Write(QStringLiteral("@SUM(A1)"), false, 0, 0, message), 1);
    ASSERT_EQ(book.Write(QStringLiteral("third"), false, 0, Workbook::Centre, message), 1);
    EXPECT_EQ(book.GetSheets()->SheetCount(), 2);
    // The old rows 1 and 2 each moved down by the three inserted ones, to 4 and 5.
    EXPECT_EQ(ValueAt(book, QStringLiteral("Data"), 4, 1), QVariant(QStringLiteral("old 1")));
    EXPECT_EQ(ValueAt(book, QStringLiteral("Data"), 5, 1), QVariant(2.5));

    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Data!A4")));
    QString text;
    double number = 0;
    ASSERT_EQ(book.Read(text, message), 1);
    EXPECT_EQ(text, QStringLiteral("old 1"));
    // Reading also moves the address down: the text came from A4, so the number comes from A5
    // without setting the address again.
    ASSERT_EQ(book.Read(number, message), 1);
    EXPECT_EQ(number, 2.5);
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Missing!A1")));
    EXPECT_EQ(book.Read(text, message), 0);
    EXPECT_EQ(message, QStringLiteral("worksheet name was not found in the workbook"));

    const QString path = dir.filePath(QStringLiteral("insert.xlsx"));
    ASSERT_EQ(book.SaveAs(path, false, message), 1) << message.toStdString();
    EXPECT_EQ(book.SaveAs(path, false, message), 0); // an existing file is replaced only when asked
    // Save goes to the path of the last successful SaveAs and replaces the file without asking,
    // where the SaveAs just above was refused.
    ASSERT_EQ(book.Save(message), 1);
    const QJsonObject data = SheetNamed(ReadBack(path), QStringLiteral("Data"));
    // The type "s" is the point here: openpyxl reports a formula as "f". The colour was given as
    // 0x0000FF with red in the lowest byte, and the file stores alpha, red, green, blue, hence
    // FFFF0000.
    EXPECT_EQ(CellOf(data, "A1"), R"j(["=1+2","s",true,"FFFF0000",null,"right"])j");
    // A colour of 0 is stored as no colour, and an alignment of 0 as left. The cells in A4 and A5
    // were written through the QVariant overload, which sets no alignment.
    EXPECT_EQ(CellOf(data, "A2"), R"j(["@SUM(A1)","s",false,null,null,"left"])j");
    EXPECT_EQ(CellOf(data, "A3"), R"j(["third","s",false,null,null,"center"])j");
    EXPECT_EQ(CellOf(data, "A4"), R"j(["old 1","s",false,null,null,null])j");
    EXPECT_EQ(CellOf(data, "A5"), R"j([2.5,"n",false,null,null,null])j");
}

// Keeps the addresses in the order they are reported, so a test can check the sequence as well as
// the number of cells.
class CountingListener : public Workbook::Listener
{
public:
    QStringList cells;
    void TableCellWritten(const WorkbookAddress& address) override { cells << address.GetCell(); }
};

// Row 0 holds the headings and rows 1 to 9 hold P1 to P9 with multiples of 0.125. These are exact
// in binary, so the values read back can be compared as text without a tolerance.
GReportTable TenRows()
{
    GReportTable table;
    table.SetTitle(QStringLiteral("Poses"));
    table.SetCell(0, 0, QStringLiteral("Pose"));
    table.SetCell(0, 1, QStringLiteral("Error"));
    for (quint64 row = 1; row < 10; ++row) {
        table.SetCell(row, 0, QStringLiteral("P%1").arg(row));
        table.SetCell(row, 1, 0.125 * double(row), 1, false, 3);
    }
    table.SetCell(1, 0, QStringLiteral("=cmd|' /C calc'!A0"), 0x00FF00, 1); // a second cell at (1, 0)
    return table;
}

TEST(ExcelWorkbook, TablesUnderTheirTitleWithTruncation)
{
    QTemporaryDir dir;
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    CountingListener listener;
    book.AddListener(listener);

    GReportTable truncated = TenRows();
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Report!B2")));
    ASSERT_EQ(book.Write(truncated, 4, message), 1) << message.toStdString();
    EXPECT_TRUE(truncated.IsTruncated());
    // The limit of 4 counts the heading row, so the headings and P1 to P3 go to rows 3 to 6. Four
    // rows of two columns give eight reports; the title in B2 and the truncation line in B7 are
    // not reported.
    EXPECT_EQ(listener.cells, (QStringList{"B3", "C3", "B4", "C4", "B5", "C5", "B6", "C6"}));
    book.RemoveListener(listener);

    // A limit of 0 is the table's own default: every row is written.
    GReportTable whole = TenRows();
    // The address is not set again, so this table starts directly under the first one's truncation
    // line.
    ASSERT_EQ(book.Write(whole, 0, message), 1);
    EXPECT_FALSE(whole.IsTruncated());
    WorkbookAddress after;
    book.GetOutputAddress(after);
    EXPECT_EQ(after.GetCell(), QStringLiteral("B19")); // B2: title, 4 rows, truncation; B8: title, 10 rows

    const QString path = dir.filePath(QStringLiteral("tables.xlsx"));
    ASSERT_EQ(book.SaveAs(path, true, message), 1) << message.toStdString();
    const QJsonObject sheet = SheetNamed(ReadBack(path), QStringLiteral("Report"));
    EXPECT_EQ(CellOf(sheet, "B2"), R"j(["Poses","s",true,null,null,"center"])j");
    EXPECT_EQ(CellOf(sheet, "B3"), R"j(["Pose","s",true,null,"FFFFFFFF","right"])j");
    EXPECT_EQ(CellOf(sheet, "B4"), R"j(["P1","s",false,null,"FFFFFFFF","right"])j"); // the first cell set there
    EXPECT_EQ(CellOf(sheet, "C4"), R"j([0.125,"n",false,null,"FFFFFFFF","right"])j");
    // Table row 3 is the last within the limit: 3 * 0.125 = 0.375.
    EXPECT_EQ(CellOf(sheet, "C6"), R"j([0.375,"n",false,null,"FFFFFFFF","right"])j");
    EXPECT_EQ(CellOf(sheet, "B7"), R"j(["...Truncated...","s",true,"FFFF0000",null,"center"])j");
    EXPECT_EQ(CellOf(sheet, "B8"), R"j(["Poses","s",true,null,null,"center"])j");
    // The second title is in row 8 and table row 0 in row 9, so table row 9 is in row 18 with 9 *
    // 0.125 = 1.125.
    EXPECT_EQ(CellOf(sheet, "C18"), R"j([1.125,"n",false,null,"FFFFFFFF","right"])j");
    EXPECT_EQ(CellOf(sheet, "B19"), "[]");
    // The title and truncation lines are merged across the table's two columns. The script sorts
    // the ranges as text, so a range starting at B10 would come before B2.
    EXPECT_EQ(sheet[QStringLiteral("merged")].toArray(), (QJsonArray{"B2:C2", "B7:C7", "B8:C8"}));
}

TEST(ExcelWorkbook, CancelStopsATableBetweenRows)
{
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    class Cancelling : public Workbook::Listener
    {
    public:
        // The flag is set from inside the write, at the first cell reported, so the test needs no
        // second thread to cancel a table under way.
        void TableCellWritten(const WorkbookAddress&) override { StopNow = 1; }
    } cancel;
    book.AddListener(cancel);
    GReportTable table = TenRows();
    EXPECT_EQ(book.Write(table, 0, message), 0);
    EXPECT_EQ(message, QStringLiteral("Operation was cancelled."));
    // The title is in row 1, the headings in row 2 and P1 would be in row 3.
    EXPECT_EQ(ValueAt(book, QString(), 2, 2), QVariant(QStringLiteral("Error"))); // the row under way ends
    EXPECT_FALSE(ValueAt(book, QString(), 3, 1).isValid());
    // The flag is still set, since the cancelled write does not clear it, so a single text is
    // refused as well.
    EXPECT_EQ(book.Write(QStringLiteral("x"), false, 0, 0, message), 0);
    EXPECT_EQ(message, QStringLiteral("Operation was cancelled."));
    // Without this, writes in later tests of the same process would be refused. The checks since
    // the flag was set are EXPECT, because a failing ASSERT would leave the test before this line.
    StopNow = 0;
}

// 100 pixels at 96 per inch are 75 points, which take 6 rows of 12.75 points.
TEST(ExcelWorkbook, PicturesTakeRowsOfTheirHeight)
{
    QTemporaryDir dir;
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Sheet1!C2")));
    ASSERT_EQ(book.Write(QStringLiteral("below"), false, 0, 0, message), 1);
    // The write moved the address to C3. Going back to C2 makes the picture push "below" down,
    // which also shows that a new workbook starts in insert mode.
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Sheet1!C2")));
    QImage image(40, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_EQ(book.Write(image, message), 1) << message.toStdString();
    const Sheets::Sheet& sheet = *book.GetSheets()->FindSheet(QString());
    ASSERT_EQ(sheet.pictures.size(), 1u);
    EXPECT_EQ(sheet.pictures[0].heightPoints, 75.0);
    // 40 pixels * 72 / 96 = 30 points.
    EXPECT_EQ(sheet.pictures[0].widthPoints, 30.0);
    WorkbookAddress after;
    book.GetOutputAddress(after);
    EXPECT_EQ(after.GetCell(), QStringLiteral("C8"));
    // The picture takes rows 2 to 7, so the text moves from row 2 to row 8.
    EXPECT_EQ(ValueAt(book, QString(), 8, 3), QVariant(QStringLiteral("below")));

    // A size in inches, width first, replaces the one derived from the pixels: 1 inch high is 72
    // points. That again takes 6 rows of 12.75, so "below" moves on from row 8 to row 14.
    const Vector2D inches(2.0, 1.0);
    ASSERT_EQ(book.Write(image, message, &inches), 1);
    EXPECT_EQ(book.GetSheets()->FindSheet(QString())->pictures[1].heightPoints, 72.0);

    const QString path = dir.filePath(QStringLiteral("picture.xlsx"));
    ASSERT_EQ(book.SaveAs(path, true, message), 1) << message.toStdString();
    const QJsonObject back = ReadBack(path);
    // Each pair is row, then column, counted from 1 by the script: C2 and C8.
    EXPECT_EQ(back[QStringLiteral("pictures")].toArray(), (QJsonArray{QJsonArray{2, 3}, QJsonArray{8, 3}}));
    const QJsonObject saved = SheetNamed(back, QStringLiteral("Sheet1"));
    for (int row = 2; row <= 7; ++row)
        EXPECT_EQ(saved[QStringLiteral("heights")][QString::number(row)].toDouble(), 12.75) << row;
    EXPECT_EQ(CellOf(saved, "C14"), R"j(["below","s",false,null,null,"left"])j");
}

TEST(ExcelWorkbook, NamesAndMacros)
{
    QTemporaryDir dir;
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    book.GetSheets()->AddSheet(QStringLiteral("My Data"));
    // A sheet name with a space is quoted in the reference. The address looked up below has
    // neither the quotes nor the dollar signs, and a range gives its top left cell, B7.
    book.GetSheets()->DefineName(QStringLiteral("Results"), QStringLiteral("='My Data'!$B$7:$C$9"));
    CStringArray names;
    ASSERT_EQ(book.GetWorkbookNames(names, message), 1);
    EXPECT_EQ(names.values(), std::vector<QString>{QStringLiteral("Results")});
    WorkbookAddress address;
    ASSERT_EQ(book.GetNamedWorkbookAddress(QStringLiteral("results"), address, message), 1);
    EXPECT_EQ(address.GetWorksheet(), QStringLiteral("My Data"));
    EXPECT_EQ(address.GetCell(), QStringLiteral("B7"));
    EXPECT_EQ(book.GetNamedWorkbookAddress(QStringLiteral("other"), address, message), 0);

    int runs = 0;
    book.GetSheets()->DefineMacro(QStringLiteral("Refresh"), [&](Sheets&) { ++runs; });
    EXPECT_EQ(book.RunMacro(QStringLiteral("refresh"), message), 1);
    EXPECT_EQ(book.RunMacro(QStringLiteral("missing"), message), 0);
    // This macro does run, but RunMacro looks at the flag afterwards and reports the cancellation
    // instead of success.
    book.GetSheets()->DefineMacro(QStringLiteral("Cancel"), [](Sheets&) { StopNow = 1; });
    EXPECT_EQ(book.RunMacro(QStringLiteral("Cancel"), message), 0);
    EXPECT_EQ(message, QStringLiteral("Operation was cancelled."));
    EXPECT_EQ(book.RunMacro(QStringLiteral("Refresh"), message), 0); // skipped once cancelled
    EXPECT_EQ(runs, 1);
    // Cleared before the save and for the tests that follow; as above, nothing but EXPECT stands
    // between setting and clearing.
    StopNow = 0;

    const QString path = dir.filePath(QStringLiteral("names.xlsx"));
    ASSERT_EQ(book.SaveAs(path, true, message), 1) << message.toStdString();
    EXPECT_EQ(ReadBack(path)[QStringLiteral("names")].toArray(), QJsonArray{"Results"});
}

} // namespace
