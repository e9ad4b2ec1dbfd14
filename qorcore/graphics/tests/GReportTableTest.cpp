/*
 * Checks a report table through its value texts, HTML fragments, CSV lines and stored bytes, and
 * through cell look-up, sizing and copying. Two helpers turn the output containers into string
 * lists, so a whole result is compared at once, blank lines included. Every test builds its own
 * tables, but within a test the order counts, because later expectations rest on the cells,
 * markers and pointers left by earlier lines. The stored-form tests share one hex text for a cell,
 * used both alone and inside a table.
 */
#include "qorcore/graphics/GReportTable.h"

#include "ArchiveBytes.h"
#include "StoredFormTable.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <gtest/gtest.h>

namespace {

QStringList FileLines(const TextFileContainer& file)
{
    CStringArray lines;
    file.Get(lines);
    return QStringList(lines.values().begin(), lines.values().end());
}

// The span the call reports is dropped here, since the colspan attribute in the first fragment
// already shows it. A place without a cell gives an empty list.
QStringList Html(const GReportTable& table, quint64 row, quint64 column)
{
    CStringArray fragments;
    int span = 0;
    table.GetHTMLCellData(row, column, fragments, span);
    return QStringList(fragments.values().begin(), fragments.values().end());
}

TEST(GReportTable, ValueTexts)
{
    GReportTable table;
    Tolerance band;
    // One number sets both limits, +0.5 and -0.5, so 1.23456 lies outside and both cells that get
    // this band must report it.
    band.Set(0.5);
    GReportTableCell& bracketed = table.SetCell(0, 0, 1.23456, 1, false, 3);
    bracketed.SetTolerance(band);
    bracketed.SetBracketOutOfTolerance(true);
    // Same value and band but no brackets asked for: the flag is still raised and only the text
    // differs.
    table.SetCell(0, 1, 1.23456, 1, false, 3).SetTolerance(band);
    table.SetCell(0, 2, 2.5);
    table.SetCell(0, 3, -42);
    // No tolerance here: the true argument marks the cell as out of tolerance by itself. With one
    // digit 0.25 must read 0.3; the value is exact in binary, so rounding half to even would give
    // 0.2.
    table.SetCell(0, 4, 0.25, 2, true, 1).SetBracketOutOfTolerance(true);

    struct Case
    {
        quint64 column;
        const char* text;
        bool outOfTol;
    };
    const Case cases[] = {
        {0, "[1.235]", true}, {1, "1.235", true}, {2, "2.500000", false}, {3, "-42", false}, {4, "[0.3]", true},
    };
    for (const Case& c : cases) {
        int span = 0;
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool outOfTol = !c.outOfTol;
        EXPECT_EQ(table.GetValueText(0, c.column, span, outOfTol), QString::fromUtf8(c.text)) << c.column;
        EXPECT_EQ(outOfTol, c.outOfTol) << c.column;
    }
    int span = 0;
    bool outOfTol = true;
    // No cell at (5, 5): the text is empty and the flag, which starts true, must be cleared.
    EXPECT_EQ(table.GetValueText(5, 5, span, outOfTol), QString());
    EXPECT_FALSE(outOfTol);
}

TEST(GReportTable, HtmlFragmentsAreEscaped)
{
    GReportTable table;
    table.SetCell(0, 0, QStringLiteral("<b>Tool \"A\" & B</b>"), 2);
    table.SetCellJustify(0, 0, GReportTableCell::Centre);
    table.SetCell(0, 2, 3.0, 3, true, 2);
    table.SetCell(0, 5, QStringLiteral("plain"));
    table.SetCell(0, 5, QStringLiteral("second")); // the same place again: the first cell answers
    // With 7 the cell gets no paragraph fragment at all, while the number cell in column 2, whose
    // justification is never set, comes out right-aligned.
    table.SetCellJustify(0, 5, 7);

    EXPECT_EQ(Html(table, 0, 0),
              (QStringList{"<td colspan=\"2\">", "<p align=\"center\">",
                           "&lt;b&gt;Tool &quot;A&quot; &amp; B&lt;/b&gt;</td>\n", "\n"}));
    EXPECT_EQ(Html(table, 0, 2), (QStringList{"<td colspan=\"3\" bgcolor=FF0000>", "<p align=\"right\">",
                                              "3.00</td>\n", "\n"}));
    EXPECT_EQ(Html(table, 0, 5), (QStringList{"<td>", "plain</td>\n", "\n"}));
    EXPECT_TRUE(Html(table, 1, 0).isEmpty());
}

TEST(GReportTable, CsvKeepsEveryValueInItsColumn)
{
    GReportTable table;
    table.SetTitle(QStringLiteral("Results"));
    table.SetCell(0, 0, QStringLiteral("Name"));
    table.SetCell(0, 2, QStringLiteral("=1+2"));
    // The cell covers columns 0 and 1, so its line needs an empty field after the text to keep
    // -1.5 in column 2.
    table.SetCell(1, 0, QStringLiteral("Wide"), 2);
    table.SetCell(1, 2, -1.5, 1, false, 1);
    table.SetCell(2, 1, 7);
    table.SetCell(4, 0, QStringLiteral("a, \"b\""));
    table.SetCell(4, 1, QStringLiteral("@SUM(A1)"));
    // Text that starts with =, @ or - gets a leading apostrophe, so that a spreadsheet does not
    // take it for a formula. The number -1.5 above stays bare.
    table.SetCell(4, 2, QStringLiteral("-"));

    TextFileContainer file;
    table.ExportCSV(file);
    // Each row line has two commas for three columns, even where cells are missing: row 2 gives
    // ",7,". Row 3 has no cells and gives no line. The title stands between two blank lines.
    EXPECT_EQ(FileLines(file), (QStringList{"", "Results", "", "Name,,'=1+2", "Wide,,-1.5", ",7,",
                                        "\"a, \"\"b\"\"\",'@SUM(A1),'-"}));

    TextFileContainer nothing;
    GReportTable().ExportCSV(nothing);
    EXPECT_EQ(nothing.GetLineCount(), 0);
}

TEST(GReportTable, SizeRangesAndHeaderBlocks)
{
    GReportTable table;
    quint64 rows = 9;
    quint64 columns = 9;
    table.GetSize(rows, columns);
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(columns, 0u);
    table.SetCell(0, 0, QStringLiteral("a"));
    table.SetCell(2, 1, QStringLiteral("b"), 3);
    // The span counts towards the width: column 1 plus span 3 makes 4 columns, and the last row,
    // 2, makes 3 rows.
    table.GetSize(rows, columns);
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(columns, 4u);

    table.SetColJustify(0, GReportTableCell::Left); // row 1 has no cell in column 0: row 2 is not reached
    table.SetColJustify(1, GReportTableCell::Left); // row 0 has none in column 1: nothing changes
    const GReportTableCell* cell = nullptr;
    ASSERT_TRUE(table.GetCellConst(0, 0, cell));
    EXPECT_EQ(cell->GetJustify(), GReportTableCell::Left);
    ASSERT_TRUE(table.GetCellConst(2, 1, cell));
    EXPECT_EQ(cell->GetJustify(), GReportTableCell::Right);
    EXPECT_FALSE(table.SetCellPrecision(1, 1, 2));

    table.SetRowBorderType(2, 4); // row 2 has no cell at column 0: every cell of the row
    // The pointer still refers to the cell at (2, 1) fetched above, so it shows the new border
    // without another look-up.
    EXPECT_EQ(cell->GetBorder(), 4);

    GReportTable headers;
    quint32 first = 0;
    quint32 last = 0;
    EXPECT_EQ(headers.FindClosestHeaderBlock(10, first, last), 0);
    // Consecutive markers form one block, 3 to 5, and the repeated 5 does not break it.
    for (quint32 marker : {3u, 4u, 5u, 5u})
        headers.AddHeaderMarker(marker);
    EXPECT_EQ(headers.FindClosestHeaderBlock(10, first, last), 1);
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(last, 5u);
    // 8 does not follow on from 5, so it begins a block of its own, which is then the nearest one
    // before row 10.
    headers.AddHeaderMarker(8);
    EXPECT_EQ(headers.FindClosestHeaderBlock(10, first, last), 1);
    EXPECT_EQ(first, 8u);
    EXPECT_EQ(last, 8u);
    // The first block begins at row 3 itself, so nothing lies before row 3 and the answer is 0.
    EXPECT_EQ(headers.FindClosestHeaderBlock(3, first, last), 0);
}

// The look-up binary-searches by row; cells that arrive out of order (grown at an earlier place, or set so by a
// caller) must still be found, and must not be grown twice.
TEST(GReportTable, LookUpFindsCellsAddedOutOfOrder)
{
    GReportTable table;
    int value = 0;
    GReportTableCell* cell = nullptr;
    EXPECT_FALSE(table.GetCell(0, 0, cell));
    // Each value spells its place, row times ten plus column, so 22 can only have come from row 2,
    // column 2.
    for (quint64 row = 0; row < 5; ++row)
        for (quint64 column = 0; column < 3; ++column)
            table.SetCell(row, column, int(row * 10 + column));
    EXPECT_FALSE(table.GetCell(0, 3, cell));

    // The first call grows the missing cell and the second must find it again: 15 cells plus one
    // make 16.
    table.SetCellBorder(0, 5, 1);
    table.SetCellBorder(0, 5, 2);
    EXPECT_EQ(table.GetCellCount(), 16u);
    ASSERT_TRUE(table.GetCell(0, 5, cell));
    EXPECT_EQ(cell->GetBorder(), 2);

    table.SetCell(1, 7, 99);
    ASSERT_TRUE(table.GetCell(1, 7, value));
    EXPECT_EQ(value, 99);
    for (quint64 row = 0; row < 5; ++row)
        for (quint64 column = 0; column < 3; ++column) {
            ASSERT_TRUE(table.GetCell(row, column, value));
            EXPECT_EQ(value, int(row * 10 + column));
        }

    GReportTable other;
    other.SetCell(0, 0, QStringLiteral("x"));
    other.SetCell(1, 1, QStringLiteral("y"));
    // The appended rows go below the existing five, so the cell at (1, 1) of the other table is
    // now at (6, 1).
    table.Append(other);
    QString text;
    ASSERT_TRUE(table.GetCell(6, 1, text));
    EXPECT_EQ(text, QStringLiteral("y"));

    // Cells to the right move one column left: 22 goes from (2, 2) to (2, 1) and 99 from (1, 7) to
    // (1, 6). The "y" stood in the removed column and has no successor.
    table.RemoveColumn(1);
    ASSERT_TRUE(table.GetCell(2, 1, value));
    EXPECT_EQ(value, 22);
    EXPECT_FALSE(table.GetCell(6, 1, text));
    ASSERT_TRUE(table.GetCell(1, 6, value));
    EXPECT_EQ(value, 99);
}

TEST(GReportTable, CopiesAreDeep)
{
    GReportTable table;
    table.SetCell(0, 0, QStringLiteral("a"));
    GReportTable copy(table);
    GReportTableCell* cell = nullptr;
    ASSERT_TRUE(copy.GetCell(0, 0, cell));
    cell->SetValue(QStringLiteral("b"));
    QString text;
    ASSERT_TRUE(table.GetCell(0, 0, text));
    EXPECT_EQ(text, QStringLiteral("a"));
}

using TestBytes::Hex;

// A cell: version 2, row 1, column 2, span 1, justify 2, type 2, empty text, 7, 0.0, border 0, colours, four
// flags, digits -1, no font override, then the tolerance (version 0, high 0.5 on, low -0.5 on).
const char* const kCellBytes = "02 0100000000000000 0200000000000000 01000000 02000000 02000000 fffeff00"
                               " 07000000 0000000000000000 00000000 ffffff00 00000000 00 00 00 00 ffffffff 00"
                               " 00 000000000000e03f 01000000 000000000000e0bf 01000000";

TEST(GReportTable, StoredForms)
{
    TestBytes::ExpectStoredForms({
        {"cell",
         [] {
             auto cell = std::make_unique<GReportTableCell>();
             cell->SetIndices(1, 2);
             cell->SetValue(7);
             Tolerance band;
             band.Set(0.5);
             cell->SetTolerance(band);
             return cell;
         },
         Hex(kCellBytes)},
        {"cell with a font",
         [] {
             auto cell = std::make_unique<GReportTableCell>();
             cell->SetValue(QStringLiteral("A"));
             cell->SetJustify(0);
             LogFont font;
             font.lfWeight = 700;
             font.lfFaceName = QStringLiteral("B");
             // Choosing a font adds its fields to the stored cell, where kCellBytes has just a
             // zero byte for no override.
             cell->SetFontType(font, 12);
             return cell;
         },
         Hex("02 0000000000000000 0000000000000000 01000000 00000000 00000000 fffeff014100 00000000"
             " 0000000000000000 00000000 ffffff00 00000000 00 00 00 00 ffffffff 01 0c000000"
             " 00 00000000 00000000 00000000 00000000 bc020000 00 00 00 00 00 00 00 00 fffeff014200"
             " 00 0000000000000000 00000000 0000000000000000 00000000")},
        {"table",
         [] {
             auto table = std::make_unique<GReportTable>();
             table->SetTitle(QStringLiteral("T"));
             table->AddHeaderMarker(3);
             table->SetPermitAutoTruncate(false);
             GReportTableCell& cell = table->SetCell(1, 2, 0.0);
             // Storing an integer over the 0.0 changes the type of the cell, so its bytes in the
             // table equal those of the cell stored alone.
             cell.SetValue(7);
             Tolerance band;
             band.Set(0.5);
             cell.SetTolerance(band);
             return table;
         },
         Hex("00 02 0000000000000000 00000000 06000000 64000000 fffeff015400 00 00 0100 03000000 00"
             " 0100 ffff 0000 1000") +
             QByteArray("GReportTableCell") + Hex(kCellBytes)},
    });
}

// Tables and cells stored by earlier versions lack the later fields, which keep their defaults.
TEST(GReportTable, LoadsEarlierVersions)
{
    GReportTable table;
    ASSERT_TRUE(TestBytes::LoadObject(
        Hex("00 00 0500000000000000 01000000 03000000 32000000 fffeff00 01 00 0000"), table));
    EXPECT_EQ(table.GetMaxTableRows(), 5u);
    EXPECT_EQ(table.GetPrecision(), 3);
    EXPECT_TRUE(table.IsTruncated());
    EXPECT_FALSE(table.HasHeaderRows());
    EXPECT_TRUE(table.IsAutoTruncatePermitted());

    GReportTableCell cell;
    // Set before loading: the old form has no digits field, so the 4 must survive the load and not
    // fall back to -1.
    cell.SetSignificantDigits(4);
    ASSERT_TRUE(TestBytes::LoadObject(
        Hex("00 0000000000000000 0000000000000000 01000000 02000000 01000000 fffeff00 00000000"
            " 000000000000f83f 00000000 ffffff00 00000000 00 00 00 00"
            " 00 0000000000000000 00000000 0000000000000000 00000000"),
        cell));
    double value = 0;
    ASSERT_TRUE(cell.GetValue(value));
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(cell.GetSignificantDigits(), 4);
    EXPECT_FALSE(cell.IsFontOverride());
}

} // namespace
