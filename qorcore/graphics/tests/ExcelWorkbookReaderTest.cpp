/*
 * Opens workbooks from fixture files and from small packages zipped on the spot, and checks the
 * values, the refusals and the files saved again. WorkbookReader turns a file into Sheets, or
 * returns null with a message; Workbook opens a path and keeps its old Sheets if that fails. Its
 * calls return 1 for success and 0 for failure. Cell reads begin at the output address and move
 * down one cell each time, so tests set the address again before reading elsewhere. One test
 * counts forked copies of the process through a global pointer that is null outside it.
 */
#include "qorcore/graphics/ExcelWorkbook.h"
#include "qorcore/graphics/ExcelWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "WorkbookTestFiles.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <new>

#include <pthread.h>
#include <sys/mman.h>

namespace {

using Excel::Sheets;
using Excel::Workbook;
using Excel::WorkbookAddress;
using Excel::WorkbookReader;

using WorkbookTestFiles::FileBytes;
using WorkbookTestFiles::Fixture;

// The file is flushed and closed when the QFile goes out of scope, so the caller can open the
// returned path at once. The directory has to outlive that use, as it removes its files when
// destroyed.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A zip of these parts, each stored or deflated as asked, made with libzip.
QByteArray Zip(const std::vector<std::pair<const char*, QByteArray>>& parts, bool stored = false)
{
    // The archive exists only until this function returns; its bytes are read into memory before
    // the directory is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded here
    // and the function leaves by hand.
    EXPECT_NE(archive, nullptr);
    if (!archive)
        return {};
    for (const auto& [name, bytes] : parts) {
        // The final 0 leaves the bytes with the caller: libzip keeps a pointer to them and reads
        // them when the archive is closed, so the parts must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, 0);
        EXPECT_GE(index, 0) << name;
        zip_set_file_compression(archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // The archive is written out only by this call, so the file can't be read any earlier.
    EXPECT_EQ(zip_close(archive), 0);
    return FileBytes(path);
}

// A reader finds the sheet by following links: this part names the workbook part, the workbook
// gives its sheet the id rId1, and the workbook's own relationships turn that id into a path
// relative to xl/.
const QByteArray kRootRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
 Target="xl/workbook.xml"/></Relationships>)";
const QByteArray kWorkbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Only" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const QByteArray kWorkbookRels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet"
 Target="worksheets/sheet1.xml"/></Relationships>)";

// The rows are inserted as they are, unescaped and unchecked, which lets the tests pass in faulty
// cells.
QByteArray Sheet(const QByteArray& rows)
{
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows
           + "</sheetData></worksheet>";
}

// The smallest package a workbook is read from, with one sheet of these rows.
QByteArray Package(const QByteArray& sheet, bool stored = false)
{
    return Zip({ { "_rels/.rels", kRootRels },
                 { "xl/workbook.xml", kWorkbook },
                 { "xl/_rels/workbook.xml.rels", kWorkbookRels },
                 { "xl/worksheets/sheet1.xml", sheet } },
               stored);
}

// Reads n values down from the address.
std::vector<QVariant> ReadDown(Workbook& book, const char* address, int n)
{
    // The address is set once; each Read then moves on to the cell below, so "Data!A1" with n = 3
    // reads A1, A2 and A3.
    book.SetOutputAddress(WorkbookAddress(QString::fromLatin1(address)));
    std::vector<QVariant> values;
    QString message;
    for (int i = 0; i < n; ++i) {
        QVariant value;
        // A failed read is recorded but doesn't end the loop, so the result has n entries and
        // callers can index it without checking.
        EXPECT_EQ(book.Read(value, message), 1) << message.toStdString();
        values.push_back(value);
    }
    return values;
}

// The workbook the fixture script made with openpyxl: every kind of cell value, two sheets, a workbook name and a
// sheet's own name.
TEST(ExcelWorkbookOpen, OpenXmlWorkbookOfAnotherProgramIsReadValueByValue)
{
    Workbook book;
    QString message;
    ASSERT_EQ(book.OpenExistingWorkbook(Fixture("two_sheets.xlsx"), message), 1) << message.toStdString();

    const std::vector<QVariant> data = ReadDown(book, "Data!A1", 6);
    EXPECT_EQ(data[0], QVariant(12.5));
    EXPECT_EQ(data[1], QVariant(QStringLiteral("alpha"))); // inline string
    EXPECT_EQ(data[2], QVariant(true));
    EXPECT_EQ(data[3], QVariant(25.0)); // the formula's cached value
    EXPECT_EQ(data[4], QVariant(QStringLiteral("ok")));
    // Reading an empty cell succeeds; the invalid QVariant is what tells it from a cell with a
    // value.
    EXPECT_FALSE(data[5].isValid());

    // Sheet names match without regard to case: the sheet is called "Second Sheet".
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("second sheet!B2")));
    double number = 0;
    ASSERT_EQ(book.Read(number, message), 1);
    EXPECT_EQ(number, -3.0);
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Second Sheet!C5")));
    QString text;
    ASSERT_EQ(book.Read(text, message), 1);
    EXPECT_EQ(text, QStringLiteral("beta"));
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Second Sheet!D5")));
    ASSERT_EQ(book.Read(text, message), 1);
    EXPECT_EQ(text, QStringLiteral("gamma")) << "runs joined, the phonetic guide left out";

    CStringArray names;
    ASSERT_EQ(book.GetWorkbookNames(names, message), 1);
    // A name that belongs to one sheet is listed with that sheet in front, a workbook-wide name
    // without; the lookups below take the same forms.
    EXPECT_EQ(names.values(), (std::vector<QString>{ QStringLiteral("Results"), QStringLiteral("Data!Local") }));
    WorkbookAddress address;
    ASSERT_EQ(book.GetNamedWorkbookAddress(QStringLiteral("results"), address, message), 1);
    EXPECT_EQ(address.GetWorksheet(), QStringLiteral("Second Sheet"));
    EXPECT_EQ(address.GetCell(), QStringLiteral("B2"));
    ASSERT_EQ(book.GetNamedWorkbookAddress(QStringLiteral("Data!Local"), address, message), 1);
    EXPECT_EQ(address.GetWorksheet(), QStringLiteral("Data"));
    EXPECT_EQ(address.GetCell(), QStringLiteral("A2"));

    // The opened workbook is changed and saved as one made here; another reader finds the old values and the new.
    book.SetOutputAddress(WorkbookAddress(QStringLiteral("Data!A1")));
    // With true the cells from A1 down are shifted to make room, so 12.5 moves to A2 and the last
    // value, "ok", to A6, as the list read back below shows.
    ASSERT_EQ(book.Write(QStringLiteral("added"), true, 0, 0, message), 1);
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("changed.xlsx"));
    ASSERT_EQ(book.SaveAs(saved, false, message), 1) << message.toStdString();
    // openpyxl reads the file independently of the code under test, so an error made alike in
    // writing and reading here would not go unnoticed.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, openpyxl
b = openpyxl.load_workbook(sys.argv[1])
print(json.dumps({"data": [c.value for c in b["Data"]["A"]], "d5": b["Second Sheet"]["D5"].value,
                  "names": sorted([n.name, n.localSheetId] for n in b.defined_names.definedName)}))
)"),
                                                       saved });
    // False means that the interpreter didn't start or didn't finish within a minute; the exit
    // code is meaningful only after this.
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
    // openpyxl returns a formula's text unless told otherwise, so the plain 25 shows that the
    // saved cell holds the value and not the formula. For the names, 0 is the index of the sheet
    // that owns "Local" and null marks a workbook-wide name.
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(),
              R"({"data": ["added", 12.5, "alpha", true, 25, "ok"], "d5": "gamma", )"
              R"("names": [["Local", 0], ["Results", null]]})");
}

// The binary fixture, put together record by record by make_two_sheets_xls.py.
TEST(ExcelWorkbookOpen, BinaryWorkbookIsRead)
{
    Workbook book;
    QString message;
    ASSERT_EQ(book.OpenExistingWorkbook(Fixture("two_sheets.xls"), message), 1) << message.toStdString();
    ASSERT_EQ(book.GetSheets()->SheetCount(), 2);
    EXPECT_EQ(book.GetSheets()->SheetAt(1).name, QStringLiteral("Notes"));

    // Both ways of storing a number arrive as doubles, so the integer 7 is compared as 7.0.
    EXPECT_EQ(ReadDown(book, "Data!A1", 2), (std::vector<QVariant>{ 12.5, 7.0 })); // a number and an RK integer
    // In this format a truth value comes back as the number 1.0, whereas the Open XML workbook
    // above gives a bool.
    EXPECT_EQ(ReadDown(book, "Data!B1", 3),
              (std::vector<QVariant>{ QStringLiteral("alpha"), 1.0, QStringLiteral("beta") })); // TRUE reads 1
    EXPECT_EQ(ReadDown(book, "NOTES!C2", 1), (std::vector<QVariant>{ QStringLiteral("alpha") }));
    CStringArray names;
    ASSERT_EQ(book.GetWorkbookNames(names, message), 1);
    EXPECT_TRUE(names.values().empty());
}

// A copy of this process made by fork runs the fork handlers; a program started with exec runs none. The count
// lives in memory shared with such a copy, so that its increment is seen here.
std::atomic<int>* g_copiesOfThisProcess = nullptr;

// Runs in the child after a fork. A handler can't be unregistered, so it stays in place for the
// rest of the process and does nothing while the pointer is null.
void CountCopyOfThisProcess()
{
    if (g_copiesOfThisProcess)
        g_copiesOfThisProcess->fetch_add(1);
}

// The binary format's library runs in a program of its own: no copy of this threaded process, with its threads'
// locks and state, reads the file.
TEST(ExcelWorkbookOpen, BinaryWorkbookIsReadByAProgramOfItsOwnNotByACopyOfThisProcess)
{
    // The static initialiser runs once per process. Were the test repeated without it, a second
    // handler would be registered and each fork counted twice.
    static std::atomic<int>* const copies = [] {
        // MAP_SHARED is essential: in private memory a child would increment its own copy and the
        // parent would still read 0.
        void* memory =
            ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return static_cast<std::atomic<int>*>(nullptr);
        ::pthread_atfork(nullptr, nullptr, CountCopyOfThisProcess);
        // The counter is constructed in the mapping, which is kept until the process ends because
        // the handler may still refer to it.
        return new (memory) std::atomic<int>(0);
    }();
    ASSERT_NE(copies, nullptr);
    // The count is cleared before the pointer is published, so forks made earlier in the process
    // don't enter into it.
    copies->store(0);
    g_copiesOfThisProcess = copies;
    // The guard also runs when an ASSERT below returns early, so forks made by later tests aren't
    // counted.
    const auto stopCounting = qScopeGuard([] { g_copiesOfThisProcess = nullptr; });

    QString message;
    const auto book = WorkbookReader::ReadXls(Fixture("two_sheets.xls"), message);
    ASSERT_NE(book, nullptr) << message.toStdString();
    EXPECT_EQ(book->SheetCount(), 2);
    // Checked only after the workbook has been read successfully; otherwise a reader that never
    // started anything would pass with 0 as well.
    EXPECT_EQ(copies->load(), 0);
}

// Cells without their own reference follow the one before; the other value kinds of the format.
TEST(ExcelWorkbookOpen, CellsWithoutReferencesAndOtherValueKinds)
{
    QString message;
    // The first row has no number and counts as row 1, its cells taking columns 1, 2 and 3. In row
    // 4 the cell after C4 becomes D4. The empty v element in C1 leaves no entry at all, so four
    // cells are expected from five.
    const auto book = WorkbookReader::ReadOpenXml(
        Package(Sheet(R"(<row><c><v>1</v></c><c t="inlineStr"><is><t>x</t></is></c><c t="n"><v/></c></row>)"
                      R"(<row r="4"><c r="C4" t="e"><v>#DIV/0!</v></c><c t="b"><v>0</v></c></row>)")),
        message);
    ASSERT_NE(book, nullptr) << message.toStdString();
    const Sheets::Sheet& sheet = book->SheetAt(0);
    EXPECT_EQ(sheet.name, QStringLiteral("Only"));
    const std::map<std::pair<int, int>, QVariant> expected{ { { 1, 1 }, 1.0 },
                                                            { { 1, 2 }, QStringLiteral("x") },
                                                            { { 4, 3 }, QStringLiteral("#DIV/0!") },
                                                            { { 4, 4 }, false } };
    // Only place and value are copied, so that the whole set can be compared at once and an extra
    // cell fails as surely as a missing one.
    std::map<std::pair<int, int>, QVariant> read;
    for (const auto& [place, cell] : sheet.cells)
        read[place] = cell.value;
    EXPECT_EQ(read, expected);
    // The value of an error cell is plain text, so without this flag it would look the same as a
    // string cell containing "#DIV/0!".
    EXPECT_TRUE(sheet.cells.at({ 4, 3 }).error) << "an error value is known for one";
    EXPECT_FALSE(sheet.cells.at({ 1, 2 }).error);
}

// Each refused file leaves the workbook in use as it was, and says why.
TEST(ExcelWorkbookOpen, RefusedFilesChangeNothing)
{
    QTemporaryDir dir;
    const QByteArray good = FileBytes(Fixture("two_sheets.xlsx"));
    // The package is stored without compression so that the text MARKER appears literally in its
    // bytes and can be altered in place.
    QByteArray flipped = Package(Sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>MARKER</t></is></c></row>)"), true);
    const qsizetype marker = flipped.indexOf("MARKER");
    // indexOf gives -1 if the text isn't found, and the write below would then hit an unrelated
    // byte.
    ASSERT_GT(marker, 0);
    flipped[marker + 2] = 'X'; // stored, so the checksum is what finds it
    const QByteArray damaged = QByteArrayLiteral("the workbook file is damaged: ");
    const QByteArray tooLarge = QByteArrayLiteral("the workbook file is too large to open");
    const QByteArray row = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    // The sheet itself is valid, and white space after the root element is allowed in XML. The 20
    // MiB of blanks deflate to a tiny fraction of that, so the refusal can only come from the
    // size.
    QByteArray bomb = Sheet(row);
    bomb.append(QByteArray(20 << 20, ' '));

    struct Case
    {
        const char* what;
        QString name;
        QByteArray bytes;
        QByteArray message; // the start of it
    };
    // Each case breaks one thing: the cut package loses the directory at the end of a zip, string
    // 5 has no table to come from, and XFE is one column past XFD, the last of 16384.
    const Case cases[] = {
        { "truncated package", QStringLiteral("cut.xlsx"), good.left(good.size() * 6 / 10), damaged },
        { "checksum mismatch", QStringLiteral("flipped.xlsx"), flipped, damaged },
        { "missing shared string", QStringLiteral("sst.xlsx"),
          Package(Sheet(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)")), damaged },
        { "row 0", QStringLiteral("row0.xlsx"), Package(Sheet(R"(<row r="1"><c r="A0"><v>1</v></c></row>)")), damaged },
        { "column past XFD", QStringLiteral("wide.xlsx"),
          Package(Sheet(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)")), damaged },
        { "not a number", QStringLiteral("nan.xlsx"), Package(Sheet(R"(<row r="1"><c r="A1"><v>1x</v></c></row>)")),
          damaged },
        { "unclosed element", QStringLiteral("xml.xlsx"), Package("<worksheet><sheetData><row>"), damaged },
        { "no workbook named", QStringLiteral("norels.xlsx"), Zip({ { "xl/workbook.xml", kWorkbook } }), damaged },
        { "sheet part missing", QStringLiteral("nosheet.xlsx"),
          Zip({ { "_rels/.rels", kRootRels },
                { "xl/workbook.xml", kWorkbook },
                { "xl/_rels/workbook.xml.rels", kWorkbookRels } }),
          damaged },
        { "packed too densely", QStringLiteral("bomb.xlsx"), Package(bomb), tooLarge },
        { "truncated binary workbook", QStringLiteral("cut.xls"), FileBytes(Fixture("two_sheets.xls")).left(1500),
          damaged },
        { "text", QStringLiteral("notes.xlsx"), "just some notes\n", "the file is not a workbook of a known format" },
    };

    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    // Puts a known value in Sheet1!A1, which is read again after every refused file.
    ASSERT_EQ(book.Write(QStringLiteral("in use"), false, 0, 0, message), 1);
    // The pointer shows whether the Sheets object was exchanged, the text read below whether its
    // contents were touched; both have to hold.
    const Sheets* inUse = book.GetSheets();
    for (const Case& c : cases) {
        const QString path = WriteFile(dir, c.name, c.bytes);
        EXPECT_EQ(book.OpenExistingWorkbook(path, message), 0) << c.what;
        // Compared by its start because the "damaged" message goes on with details after the
        // colon.
        EXPECT_TRUE(message.toUtf8().startsWith(c.message)) << c.what << ": " << message.toStdString();
        EXPECT_EQ(book.GetSheets(), inUse) << c.what;
        QString text;
        // Needed in every round: the Read of the round before moved the address down to A2.
        book.SetOutputAddress(WorkbookAddress(QStringLiteral("Sheet1!A1")));
        EXPECT_EQ(book.Read(text, message), 1);
        EXPECT_EQ(text, QStringLiteral("in use")) << c.what;
    }

    // The cell limit counts values across all sheets.
    Excel::WorkbookReadLimits limits;
    // The fixture has eight values, five on Data and three on Second Sheet. A limit of 7 refuses
    // it although neither sheet alone reaches 7, and a limit of 8 accepts it, so the limit itself
    // is still allowed.
    limits.cells = 7;
    EXPECT_EQ(WorkbookReader::ReadOpenXml(good, message, limits), nullptr);
    EXPECT_EQ(message, QString::fromUtf8(tooLarge));
    limits.cells = 8;
    EXPECT_NE(WorkbookReader::ReadOpenXml(good, message, limits), nullptr) << message.toStdString();
}

// The package formats differ only in the workbook part's content type; the binary format is a compound file.
TEST(ExcelWorkbookSave, EachFormat)
{
    struct Case
    {
        const char* file;
        const char* contentType; // null for the binary format
    };
    // The extension alone selects the format, and its case doesn't matter, as "b.XLSM" shows.
    const Case cases[] = {
        { "a.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml" },
        { "b.XLSM", "application/vnd.ms-excel.sheet.macroEnabled.main+xml" },
        { "c.xltx", "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" },
        { "d.xltm", "application/vnd.ms-excel.template.macroEnabled.main+xml" },
        { "e.xls", nullptr },
    };
    QTemporaryDir dir;
    Workbook book;
    QString message;
    ASSERT_EQ(book.CreateNewWorkbook(message), 1);
    ASSERT_EQ(book.Write(QVariant(4.5), message), 1);
    // One workbook is saved in all the formats in turn, so a save must leave it fit for the next
    // one.
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_EQ(book.SaveAs(path, true, message), 1) << c.file << ": " << message.toStdString();
        Workbook reopened;
        ASSERT_EQ(reopened.OpenExistingWorkbook(path, message), 1) << c.file << ": " << message.toStdString();
        double value = 0;
        // No address is set in either workbook: writing and reading both begin at the same first
        // cell, so the 4.5 is found again.
        EXPECT_EQ(reopened.Read(value, message), 1);
        EXPECT_EQ(value, 4.5) << c.file;
        if (!c.contentType) {
            // These eight bytes are the signature of a compound file. The rest of the loop opens
            // the file as a zip, which this format isn't, hence the continue.
            EXPECT_TRUE(FileBytes(path).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) << c.file;
            continue;
        }
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr) << c.file;
        zip_file_t* file = zip_fopen(archive, "[Content_Types].xml", 0);
        ASSERT_NE(file, nullptr) << c.file;
        QByteArray types(1 << 16, '\0');
        // The buffer of 64 KiB is cut down to the number of bytes really read, so that the search
        // and the failure message don't include the padding.
        types.resize(qsizetype(zip_fread(file, types.data(), zip_uint64_t(types.size()))));
        zip_fclose(file);
        // The archive was only read, so it is discarded, which closes it without writing anything
        // back.
        zip_discard(archive);
        // The whole element is compared, so the content type has to belong to the workbook part
        // and not merely occur somewhere in the list.
        const QByteArray part =
            QByteArrayLiteral(R"(<Override PartName="/xl/workbook.xml" ContentType=")") + c.contentType + "\"/>";
        EXPECT_TRUE(types.contains(part)) << c.file << ": " << types.constData();
    }
    // One file for each of the five cases; hidden files are listed too, so that a temporary with a
    // leading dot would be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5) << "no temporary left behind";
}

} // namespace
