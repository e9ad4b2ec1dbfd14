// Feeds arbitrary bytes to the reader of existing Open XML workbooks. Beyond "no crash, no leak": a workbook that
// is read keeps to the limits it was read with, its cells lie within a sheet's bounds, and its sheets have names
// that differ regardless of case; a refused one says why. A workbook that is read is then written as a binary
// workbook stream, so its names and texts reach that writer as a file gives them: the stream is a run of whole
// records of at most 8,224 bytes each, or the writer says why it refused.
//
// The binary format is not fed here: its reader is the system's libfreexl, which over-reads a stack buffer on
// malformed files within seconds of fuzzing. The workbook therefore runs it in a helper program of its own, and
// fuzzing it would fuzz that library rather than this code.
#include "FuzzSupport.h"

#include "qorcore/graphics/ExcelWorkbook.h"
#include "qorcore/graphics/ExcelWorkbookReader.h"
#include "qorcore/graphics/ExcelXlsWriter.h"

#include <QDir>

#include <set>

namespace {

// Small enough that a run never waits on a large file, large enough for every seed.
Excel::WorkbookReadLimits FuzzLimits()
{
    Excel::WorkbookReadLimits limits;
    limits.fileBytes = 4 << 20;
    limits.partBytes = 4 << 20;
    limits.unpackedBytes = 8 << 20;
    limits.cells = 20000;
    limits.sheets = 64;
    return limits;
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    // A workbook the project's writer saves: texts, numbers, two sheets and names.
    Excel::Workbook book;
    QString message;
    if (!book.CreateNewWorkbook(message))
        fuzz::Fail("cannot create a workbook");
    book.Write(QStringLiteral("Report"), true, 0, Excel::Workbook::Centre, message);
    book.Write(QVariant(12.5), message);
    book.SetOutputAddress(Excel::WorkbookAddress(QStringLiteral("Second Sheet!B3")));
    book.Write(QVariant(-7.0), message);
    book.Write(QStringLiteral("=not a formula"), false, 255, 0, message);
    book.GetSheets()->DefineName(QStringLiteral("Results"), QStringLiteral("='Second Sheet'!$B$3:$B$4"));
    const QString saved = QDir(fuzz::ScratchFolder()).filePath(QStringLiteral("seed.xlsx"));
    if (!book.SaveAs(saved, true, message))
        fuzz::Fail("cannot save the seed workbook");
    seeds.Add(QStringLiteral("written"), fuzz::ReadFileBytes(saved));

    // What a spreadsheet program writes and our writer does not: shared strings with runs and phonetic guides,
    // inline strings, booleans, formulas with cached values, cells without references, a sheet's own name.
    const QByteArray rootRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
 Target="/xl/workbook.xml"/></Relationships>)";
    const QByteArray workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
<sheet name="Data" sheetId="1" r:id="rId1"/><sheet name="Chart" sheetId="2" r:id="rId3"/></sheets><definedNames>
<definedName name="Local" localSheetId="0">Data!$A$2</definedName></definedNames></workbook>)";
    const QByteArray workbookRels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
 Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"
 Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet"
 Target="chartsheets/sheet1.xml"/></Relationships>)";
    const QByteArray strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>beta</t></si><si><r><t>ga</t></r><r><t>mma</t></r><rPh><t>G</t></rPh></si></sst>)";
    const QByteArray sheet = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetData><row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="b"><v>1</v></c><c t="inlineStr"><is><t>x</t></is>
</c></row><row><c><f>A1*2</f><v>25</v></c><c t="str"><f>"ok"</f><v>ok</v></c><c t="e"><v>#N/A</v></c></row>
</sheetData></worksheet>)";
    seeds.Add(QStringLiteral("program"), fuzz::NamedZip({ { "_rels/.rels", rootRels },
                                                          { "xl/workbook.xml", workbook },
                                                          { "xl/_rels/workbook.xml.rels", workbookRels },
                                                          { "xl/sharedStrings.xml", strings },
                                                          { "xl/worksheets/sheet1.xml", sheet },
                                                          { "xl/chartsheets/sheet1.xml", "<chartsheet/>" } }));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Excel::WorkbookReadLimits limits = FuzzLimits();
    QString message;
    const std::unique_ptr<Excel::Sheets> book =
        Excel::WorkbookReader::ReadOpenXml(fuzz::Bytes(data, size), message, limits);
    if (!book) {
        if (message.isEmpty())
            fuzz::Fail("a refused workbook gave no reason");
        return 0;
    }
    if (book->SheetCount() < 1 || book->SheetCount() > limits.sheets)
        fuzz::Fail("a workbook was read with no sheet or too many");
    std::set<QString> names;
    qint64 cells = 0;
    for (int s = 0; s < book->SheetCount(); ++s) {
        const Excel::Sheets::Sheet& sheet = book->SheetAt(s);
        if (sheet.name.isEmpty() || !names.insert(sheet.name.toLower()).second)
            fuzz::Fail("sheet names are empty or repeated");
        for (const auto& [place, cell] : sheet.cells) {
            if (place.first < 1 || place.first > 1048576 || place.second < 1 || place.second > 16384)
                fuzz::Fail("a cell lies outside the sheet");
            if (!cell.value.isValid())
                fuzz::Fail("an empty cell was kept");
            ++cells;
        }
    }
    if (cells > limits.cells)
        fuzz::Fail("more cells were read than the limit allows");

    QByteArray stream;
    if (!Excel::XlsWriter::WorkbookStream(*book, stream, message)) {
        if (message.isEmpty())
            fuzz::Fail("a workbook the binary writer refused gave no reason");
        return 0;
    }
    qsizetype at = 0;
    while (stream.size() - at >= 4) {
        const qsizetype length = quint8(stream[at + 2]) | quint8(stream[at + 3]) << 8;
        if (length > 8224)
            fuzz::Fail("a record of the binary workbook is longer than the format allows");
        at += 4 + length;
    }
    if (at != stream.size())
        fuzz::Fail("the binary workbook stream does not end with a whole record");
    return 0;
}
