/*
 * Holds a workbook in memory as sheets of cells, row heights, merges and pictures, and moves it to
 * and from files. Output follows one current address, m_output: a write resolves it to a sheet,
 * row and column, stores into that sheet's maps, and moves the address down so the next call
 * continues below. The disk is not touched until Save or SaveAs, which builds a complete file
 * beside the target and renames it into place. A workbook has to be created or opened before it is
 * written, read or saved, and CheckWorkbook enforces this. The writing calls look at StopNow
 * between steps and report a cancelled operation as a failure.
 */
#include "qorcore/graphics/ExcelWorkbook.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/StopNow.h"
#include "qorcore/graphics/ExcelWorkbookReader.h"
#include "qorcore/graphics/ExcelXlsWriter.h"
#include "qorcore/graphics/GReportTable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace Excel {

namespace {

// These are the values kept in a cell's alignment. The value 0 is none of them and means that no
// alignment was set, so SaveXlsx leaves it out of the format.
constexpr int kAlignLeft = -4131;
constexpr int kAlignCentre = -4108;
constexpr int kAlignRight = -4152;
// Height in points given to the rows under a picture, so that the number of rows a picture needs
// follows from its height alone.
constexpr double kPictureRowHeight = 12.75;
// Pictures without a stated size are taken at this resolution, so 96 pixels make one inch, or 72
// points.
constexpr int kScreenPixelsPerInch = 96;

QString Cancelled()
{
    return QorLang[QStringLiteral("Operation was cancelled.")];
}

// Rounds a * b / c half away from zero, as the system's MulDiv does.
int MulDiv(int a, int b, int c)
{
    // The product is taken in double, where it cannot overflow as an int would. For example, 10 *
    // 72 / 96 is 7.5 and gives 8, and -5 * 1 / 2 is -2.5 and gives -3. The divisor must not be 0.
    const double exact = double(a) * b / c;
    return int(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5));
}

// COLORREF keeps red in the lowest byte and libxlsxwriter wants it in the highest, so red and blue
// change places and green stays. The value 255, pure red, becomes 0xFF0000.
lxw_color_t LxwColour(COLORREF colour)
{
    return lxw_color_t(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

// The formats a workbook is saved in. The template and macro-enabled packages are the plain workbook package
// with another content type for the workbook part; the older binary format has a writer of its own.
struct SaveFormat
{
    // In lower case and without the dot, because SaveAs compares it with the lower-cased suffix.
    const char* extension;
    // Chooses the path in SaveAs: true goes through XlsWriter::File, false through
    // Sheets::SaveXlsx.
    bool binary;
    const char* contentType; // replaces the plain workbook's; null to keep it
};
constexpr SaveFormat kSaveFormats[] = {
    { "xlsx", false, nullptr },
    { "xlsm", false, "application/vnd.ms-excel.sheet.macroEnabled.main+xml" },
    { "xltx", false, "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" },
    { "xltm", false, "application/vnd.ms-excel.template.macroEnabled.main+xml" },
    { "xls", true, nullptr },
};
// Has to match, character for character, the type libxlsxwriter puts in the package, since
// SetMainContentType finds the place to change by this text.
constexpr const char* kPlainWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr const char* kContentTypesPart = "[Content_Types].xml";

// Gives the workbook part of a package just written another content type, in place. The package is our own
// writer's, so its content types part is small; it is still read within a bound.
bool SetMainContentType(const QString& path, const QString& type, QString& message)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive) {
        message = QorFormat(QorLang[QStringLiteral("unable to write %s")], path);
        return false;
    }
    QByteArray types;
    zip_file_t* file = zip_fopen(archive, kContentTypesPart, 0);
    if (file) {
        char chunk[4096];
        // The size is tested before each read, so the array can pass 1 MiB by less than one chunk.
        // If the part is missing or cannot be read, types stays empty and the count below refuses
        // the package.
        zip_int64_t got = 0;
        while (types.size() < (1 << 20) && (got = zip_fread(file, chunk, sizeof chunk)) > 0)
            types.append(chunk, qsizetype(got));
        zip_fclose(file);
    }
    const QByteArray plain(kPlainWorkbookType);
    // Exactly one occurrence is required: none would leave nothing to change, and with more than
    // one the replacement would also alter some other part's type. Discarding closes the archive
    // without changing the file.
    if (types.count(plain) != 1) {
        zip_discard(archive);
        message = QorLang[QStringLiteral("the workbook writer gave a package of an unexpected form")];
        return false;
    }
    types.replace(plain, type.toLatin1());
    // libzip copies the bytes when the archive is closed; they live until then.
    zip_source_t* source = zip_source_buffer(archive, types.constData(), zip_uint64_t(types.size()), 0);
    const zip_int64_t index = zip_name_locate(archive, kContentTypesPart, 0);
    // A successful replace hands the source over to the archive, so it is freed here only when
    // that did not happen.
    if (!source || index < 0 || zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
        if (source)
            zip_source_free(source);
        zip_discard(archive);
        message = QorFormat(QorLang[QStringLiteral("unable to write %s")], path);
        return false;
    }
    // Changes are written out by zip_close, so a full disk shows up here. After a failed close the
    // archive is still open and has to be discarded to release it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        message = QorFormat(QorLang[QStringLiteral("unable to write %s")], path);
        return false;
    }
    return true;
}

// Turns a table cell's justify code into the alignment a sheet cell stores; any code other than 1
// and 2 becomes left.
int TableAlignment(int justify)
{
    switch (justify) {
    case 1: return kAlignCentre;
    case 2: return kAlignRight;
    default: return kAlignLeft;
    }
}

} // namespace

// ---- address ----

void WorkbookAddress::SetAddr(const QString& text)
{
    // The text is cut at the first exclamation mark: "Sheet2!b7" gives worksheet "Sheet2" and cell
    // "B7". Without the mark the whole text is a worksheet name, so "B7" alone means cell A1 of a
    // sheet called B7.
    const qsizetype bang = text.indexOf(QLatin1Char('!'));
    m_worksheet = (bang < 0 ? text : text.left(bang)).trimmed();
    const QString cell = bang < 0 ? QString() : text.mid(bang + 1).trimmed();
    // Letters followed by digits and nothing else are accepted. A missing cell, a lone column such
    // as "B" or a range such as "A1:B2" falls back to A1.
    static const QRegularExpression kCell(QStringLiteral("^[A-Za-z]+[0-9]+$"));
    m_cell = kCell.match(cell).hasMatch() ? cell.toUpper() : QStringLiteral("A1");
}

// Row and column addresses are derived from the stored cell: for C5 a Row gives "5:5" and a Column
// gives "C:C". Other kinds return the cell as it stands.
QString WorkbookAddress::GetCell() const
{
    QString letters;
    int row = 1;
    GetCellComponents(letters, row);
    switch (m_kind) {
    case Row: return QorFormat(QStringLiteral("%d:%d"), row, row);
    case Column: return QorFormat(QStringLiteral("%s:%s"), letters, letters);
    default: return m_cell;
    }
}

// Splits the stored cell at its first digit, so "C7" gives "C" and 7. Callers get usable parts for
// any content: no letters means column A.
void WorkbookAddress::GetCellComponents(QString& letters, int& row) const
{
    qsizetype digit = 0;
    while (digit < m_cell.size() && !m_cell[digit].isDigit())
        ++digit;
    letters = digit > 0 ? m_cell.left(digit) : QStringLiteral("A");
    bool ok = false;
    row = m_cell.mid(digit).toInt(&ok);
    // A row that is absent, below 1 or too big for an int becomes 1, which keeps rows counted from
    // 1.
    if (!ok || row < 1)
        row = 1;
}

void WorkbookAddress::SetComponents(const QString& letters, int row)
{
    m_cell = letters + QString::number(row);
}

void WorkbookAddress::MoveDown()
{
    QString letters;
    int row = 1;
    GetCellComponents(letters, row);
    SetComponents(letters, row + 1);
}

// Stops at row 1, so moving up from the top row leaves the address where it is.
void WorkbookAddress::MoveUp()
{
    QString letters;
    int row = 1;
    GetCellComponents(letters, row);
    SetComponents(letters, std::max(1, row - 1));
}

// Goes through the column number so that the carry works: Z is 26, and 27 is written AA.
void WorkbookAddress::MoveRight()
{
    QString letters;
    int row = 1;
    GetCellComponents(letters, row);
    SetComponents(ColumnLetters(ColumnNumber(letters) + 1), row);
}

// Stops at column A, in the same way as MoveUp stops at row 1.
void WorkbookAddress::MoveLeft()
{
    QString letters;
    int row = 1;
    GetCellComponents(letters, row);
    SetComponents(ColumnLetters(std::max(1, ColumnNumber(letters) - 1)), row);
}

// Letters are digits of base 26 that run from 1 to 26, with no zero: "AB" is 1 * 26 + 2 = 28.
// Empty text adds up to 0 and is raised to 1.
int WorkbookAddress::ColumnNumber(const QString& letters)
{
    int number = 0;
    for (QChar c : letters)
        number = number * 26 + (c.toUpper().unicode() - 'A' + 1);
    return std::max(number, 1);
}

QString WorkbookAddress::ColumnLetters(int column)
{
    QString letters;
    // The inverse of ColumnNumber. One is taken off before each division because the digits start
    // at 1: 28 gives 27 % 26 = 1, the letter B, then 27 / 26 = 1, the letter A, so "AB". Without
    // it, 26 would not come out as Z.
    for (int n = std::max(column, 1); n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(char16_t('A' + (n - 1) % 26)));
    return letters;
}

// ---- the in-process workbook ----

Sheets::Sheets()
{
    // A fresh workbook has one sheet, so an address without a worksheet name has something to
    // resolve to.
    AddSheet(QStringLiteral("Sheet1"));
}

Sheets::Sheet* Sheets::FindSheet(const QString& name)
{
    // An empty name stands for the first sheet; other names are compared without regard to case.
    if (name.isEmpty())
        return m_sheets.empty() ? nullptr : &m_sheets.front();
    for (Sheet& sheet : m_sheets)
        if (sheet.name.compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    return nullptr;
}

// Appends without looking for the name, so the caller has to make sure with FindSheet that it is
// not taken, as Resolve does.
Sheets::Sheet& Sheets::AddSheet(const QString& name)
{
    m_sheets.push_back(Sheet{ name, {}, {}, {}, {}, {} });
    return m_sheets.back();
}

// Moves everything at or below row down by count and leaves column widths alone. With row 5 and
// count 2, a cell in row 5 goes to row 7 and one in row 4 stays. The maps are rebuilt because
// their keys cannot be changed in place. A picture moves by its top row, so one that starts above
// the insertion stays put.
void Sheets::InsertRows(Sheet& sheet, int row, int count)
{
    std::map<std::pair<int, int>, Cell> cells;
    for (auto& [place, cell] : sheet.cells)
        cells.emplace(std::make_pair(place.first >= row ? place.first + count : place.first, place.second),
                      std::move(cell));
    sheet.cells.swap(cells);
    std::map<int, double> heights;
    for (const auto& [r, height] : sheet.rowHeights)
        heights.emplace(r >= row ? r + count : r, height);
    sheet.rowHeights.swap(heights);
    for (Merge& merge : sheet.merges)
        if (merge.row >= row)
            merge.row += count;
    for (Picture& picture : sheet.pictures)
        if (picture.row >= row)
            picture.row += count;
}

// The map holds just the rows whose height was set, so a missing entry means the default height.
double Sheets::RowHeight(const Sheet& sheet, int row)
{
    const auto found = sheet.rowHeights.find(row);
    return found == sheet.rowHeights.end() ? kDefaultRowHeight : found->second;
}

// Estimates the width from the number of characters, as no font is measured here: length plus 1,
// with the length taken 1.1 times for bold, so 10 bold characters give 12. Cells without a value
// are passed over.
void Sheets::AutoFitColumn(Sheet& sheet, int column)
{
    double width = 0;
    for (const auto& [place, cell] : sheet.cells) {
        if (place.second != column || !cell.value.isValid())
            continue;
        const int row = place.first;
        const bool merged = std::any_of(sheet.merges.begin(), sheet.merges.end(), [&](const Merge& m) {
            return m.row == row && m.firstColumn <= column && column <= m.lastColumn;
        });
        if (merged)
            continue; // a merged title spreads over its columns and does not widen the first
        const QString text = cell.value.typeId() == QMetaType::QString
                                 ? cell.value.toString()
                                 : QString::number(cell.value.toDouble(), 'g', 15);
        width = std::max(width, text.size() * (cell.bold ? 1.1 : 1.0) + 1.0);
    }
    // A column in which nothing counted keeps the width it had. The result is capped at 255
    // characters, the widest column Excel allows.
    if (width > 0)
        sheet.columnWidths[column] = std::min(width, 255.0);
}

// Drops the whole merge that covers the cell, not just the part at that column. Merges here span a
// single row, so comparing that row is enough.
void Sheets::Unmerge(Sheet& sheet, int row, int column)
{
    std::erase_if(sheet.merges,
                  [&](const Merge& m) { return m.row == row && m.firstColumn <= column && column <= m.lastColumn; });
}

// The name is looked up in upper case, so m_macros has to be keyed that way. False means that
// there is no such macro; it says nothing about how a macro ended.
bool Sheets::RunMacro(const QString& name)
{
    const auto found = m_macros.find(name.toUpper());
    if (found == m_macros.end())
        return false;
    found->second(*this);
    return true;
}

bool Sheets::SaveXlsx(const QString& path, QString& message) const
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book) {
        message = QorFormat(QStringLiteral("unable to create %s"), path);
        return false;
    }
    // One format is made for each distinct look and shared by the cells that have it, so a large
    // table does not add a format per cell. The formats belong to the book.
    std::map<std::tuple<bool, COLORREF, int, bool, COLORREF>, lxw_format*> formats;
    auto formatOf = [&](const Cell& cell) -> lxw_format* {
        const auto key = std::make_tuple(cell.bold, cell.fontColour, cell.alignment, cell.filled, cell.fill);
        // A plain look needs no format. The null returned here also tells writeCell that an empty
        // cell has nothing worth writing.
        if (key == std::make_tuple(false, COLORREF(0), 0, false, COLORREF(0xFFFFFF)))
            return nullptr;
        // The look-up inserts a null pointer for a new look, and because this is a reference, the
        // format made below is stored in the map for the next cell.
        lxw_format*& format = formats[key];
        if (!format) {
            format = workbook_add_format(book);
            if (cell.bold)
                format_set_bold(format);
            if (cell.fontColour)
                format_set_font_color(format, LxwColour(cell.fontColour));
            if (cell.alignment == kAlignLeft)
                format_set_align(format, LXW_ALIGN_LEFT);
            else if (cell.alignment == kAlignCentre)
                format_set_align(format, LXW_ALIGN_CENTER);
            else if (cell.alignment == kAlignRight)
                format_set_align(format, LXW_ALIGN_RIGHT);
            if (cell.filled) {
                format_set_pattern(format, LXW_PATTERN_SOLID);
                format_set_bg_color(format, LxwColour(cell.fill));
            }
        }
        return format;
    };
    // Text goes in as a string whatever it starts with: a cell never becomes a formula.
    auto writeCell = [&](lxw_worksheet* sheet, int row, int column, const Cell& cell) {
        // Booleans are tested first, since the number branch would turn them into 1 or 0. Rows and
        // columns count from 1 in the sheet and from 0 in the library, hence the subtractions. An
        // empty cell is written just to carry its format, such as a fill.
        if (cell.value.typeId() == QMetaType::Bool)
            worksheet_write_boolean(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), cell.value.toBool() ? 1 : 0,
                                    formatOf(cell));
        else if (cell.value.typeId() == QMetaType::QString)
            worksheet_write_string(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                   cell.value.toString().toUtf8().constData(), formatOf(cell));
        else if (cell.value.isValid())
            worksheet_write_number(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), cell.value.toDouble(),
                                   formatOf(cell));
        else if (formatOf(cell))
            worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), formatOf(cell));
    };

    for (const Sheet& sheet : m_sheets) {
        lxw_worksheet* out =
            workbook_add_worksheet(book, sheet.name.isEmpty() ? nullptr : sheet.name.toUtf8().constData());
        if (!out)
            continue;
        for (const auto& [row, height] : sheet.rowHeights)
            worksheet_set_row(out, lxw_row_t(row - 1), height, nullptr);
        for (const auto& [column, width] : sheet.columnWidths)
            worksheet_set_column(out, lxw_col_t(column - 1), lxw_col_t(column - 1), width, nullptr);
        // Merges come before the cells: worksheet_merge_range writes an empty text into the first
        // cell, and the loop after this one puts the real value over it. In the other order the
        // title of a table would be lost.
        for (const Merge& merge : sheet.merges) {
            const auto first = sheet.cells.find({ merge.row, merge.firstColumn });
            const Cell none;
            const Cell& cell = first == sheet.cells.end() ? none : first->second;
            worksheet_merge_range(out, lxw_row_t(merge.row - 1), lxw_col_t(merge.firstColumn - 1),
                                  lxw_row_t(merge.row - 1), lxw_col_t(merge.lastColumn - 1), "", formatOf(cell));
        }
        for (const auto& [place, cell] : sheet.cells)
            writeCell(out, place.first, place.second, cell);
        for (const Picture& picture : sheet.pictures) {
            // The scale is the wanted size in pixels divided by the picture's own. A picture 200
            // pixels wide to be shown at 75 points needs 75 * 96 / 72 = 100 pixels, so the scale
            // is 0.5. The picture must not be empty, which Workbook::Write checks before storing
            // one.
            lxw_image_options options{};
            options.x_scale = picture.widthPoints * kScreenPixelsPerInch / 72.0 / picture.pixels.width();
            options.y_scale = picture.heightPoints * kScreenPixelsPerInch / 72.0 / picture.pixels.height();
            worksheet_insert_image_buffer_opt(out, lxw_row_t(picture.row - 1), lxw_col_t(picture.column - 1),
                                              reinterpret_cast<const unsigned char*>(picture.png.constData()),
                                              std::size_t(picture.png.size()), &options);
        }
    }
    for (const auto& [name, refersTo] : m_names)
        workbook_define_name(book, name.toUtf8().constData(), refersTo.toUtf8().constData());
    // The library assembles the file at this point, so write errors surface here. The call also
    // frees the book and its formats, which must not be used afterwards.
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        message = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    return true;
}

// ---- workbook ----

void Workbook::QorProgressListener::TableCellWritten(const WorkbookAddress&)
{
    // Counts cells rather than rows, so m_total has to be a number of cells too.
    ++m_done;
    m_progress.Update(m_done, m_total);
}

Workbook::Workbook() = default;

Workbook::~Workbook()
{
    // The listeners belong to the caller.
    m_listeners.clear();
}

// There is no outside program to connect to, so this marks the workbook as connected and succeeds.
int Workbook::InitInterface(QString& message)
{
    message.clear();
    m_connected = true;
    return 1;
}

// Replaces any workbook in use without saving it. The path is forgotten as well, so Save refuses
// until SaveAs has given the new workbook a name.
int Workbook::CreateNewWorkbook(QString& message)
{
    if (!InitInterface(message))
        return 0;
    CloseWorkbook(message);
    m_sheets = std::make_unique<Sheets>();
    m_savedPath.clear();
    return 1;
}

int Workbook::OpenExistingWorkbook(const QString& path, QString& message)
{
    message.clear();
    if (!QFileInfo::exists(path)) {
        message = QStringLiteral("specified file does not exist");
        return 0;
    }
    if (!InitInterface(message))
        return 0;
    // The file is read whole before anything changes: a refused file leaves the workbook in use as it was.
    std::unique_ptr<Sheets> opened = WorkbookReader::ReadFile(path, message);
    if (!opened)
        return 0;
    m_sheets = std::move(opened);
    // From here on Save writes back to the file that was read.
    m_savedPath = path;
    return 1;
}

// Drops the workbook without saving it, and succeeds also when none is open.
int Workbook::CloseWorkbook(QString& message)
{
    message.clear();
    m_sheets.reset();
    m_savedPath.clear();
    return 1;
}

// The gate in front of the calls that use m_sheets, which is null until a workbook is created or
// opened and again after CloseWorkbook.
bool Workbook::CheckWorkbook(QString& message)
{
    if (!m_connected)
        InitInterface(message);
    if (!m_sheets) {
        message = QorLang[QStringLiteral("Need to create a new workbook or open an existing workbook first")];
        return false;
    }
    return true;
}

int Workbook::Save(QString& message)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    if (m_savedPath.isEmpty()) {
        message = QorLang[QStringLiteral("the workbook has no file name yet")];
        return 0;
    }
    // Overwriting is allowed because the path is one this workbook was already read from or saved
    // to.
    return SaveAs(m_savedPath, true, message);
}

int Workbook::SaveAs(const QString& path, bool overwrite, QString& message)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    // The suffix is the text after the last dot, in any case: "report.v2.XLSM" selects xlsm. An
    // unknown suffix is refused before any file is touched.
    const QString extension = QFileInfo(path).suffix().toLower();
    const SaveFormat* format = nullptr;
    for (const SaveFormat& known : kSaveFormats)
        if (extension == QLatin1String(known.extension))
            format = &known;
    if (!format) {
        message = QorLang[QStringLiteral("Invalid Excel File Format")];
        return 0;
    }
    const QFileInfo target(path);
    if (target.exists() && !overwrite) {
        message = QorLang[QStringLiteral("the file exists already")];
        return 0;
    }
    // The binary workbook is made whole in memory first: a workbook that does not fit the format is refused
    // before anything is written.
    QByteArray binary;
    if (format->binary && !XlsWriter::File(*m_sheets, binary, message))
        return 0;

    // The temporary file lies in the target's own directory, because a rename cannot replace a
    // file across file systems. For report.xlsx the name is like ".report.xlsx.AbCdEf.xlsx". Both
    // parts are filled in by one arg call, so a "%2" inside the file name is not taken for a
    // placeholder.
    QTemporaryFile temporary(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.%2").arg(target.fileName(), extension)));
    // The file has to outlive this object to be renamed, so each failure below removes it itself.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        message = QorFormat(QorLang[QStringLiteral("unable to write in %s")], target.absolutePath());
        return 0;
    }
    const QString written = temporary.fileName();
    if (format->binary) {
        // The flush belongs to the test: a write may just fill the buffer, and an error in passing
        // it on would otherwise go unnoticed.
        const bool complete = temporary.write(binary) == binary.size() && temporary.flush();
        temporary.close();
        if (!complete) {
            QFile::remove(written);
            message = QorFormat(QorLang[QStringLiteral("unable to write %s")], path);
            return 0;
        }
    } else {
        temporary.close();
        // Closed above so that libxlsxwriter can write to the same name. The content type is
        // changed only once a whole package exists, and just for the formats that name one; xlsx
        // skips it.
        if (!m_sheets->SaveXlsx(written, message)
            || (format->contentType && !SetMainContentType(written, QLatin1String(format->contentType), message))) {
            QFile::remove(written);
            return 0;
        }
    }
    // A temporary file is open to its owner alone, so it takes over the old file's permissions, or
    // common ones for a new file. This comes before the rename, so the workbook does not appear
    // under its name with the wrong ones.
    QFile::setPermissions(written, target.exists()
                                       ? target.permissions()
                                       : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces the old file in one step: readers see the old workbook or the new one, never neither.
    if (std::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(written);
        message = QorFormat(QorLang[QStringLiteral("unable to write %s")], path);
        return 0;
    }
    // Set after the rename succeeded: a failed SaveAs leaves Save pointing at the earlier file.
    m_savedPath = path;
    return 1;
}

// StopNow is looked at before the macro and again after it. A stop that came while it ran is
// reported as a cancelled operation, but what the macro had changed by then is not rolled back.
int Workbook::RunMacro(const QString& name, QString& message)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    if (StopNow != 0) {
        message = Cancelled();
        return 0;
    }
    if (!m_sheets->RunMacro(name)) {
        message = QorFormat(QorLang[QStringLiteral("the macro %s was not found")], name);
        return 0;
    }
    if (StopNow != 0) {
        message = Cancelled();
        return 0;
    }
    return 1;
}

void Workbook::SetClearAfterInsert(int comments, int contents, int formats, int notes, int outline)
{
    m_clearComments = comments;
    m_clearContents = contents;
    m_clearFormats = formats;
    m_clearNotes = notes;
    m_clearOutline = outline;
}

// Keeps a pointer and takes no ownership, so a listener has to be removed before it is destroyed.
// One added twice is told twice, and a single RemoveListener takes out both entries.
void Workbook::AddListener(Listener& listener)
{
    m_listeners.push_back(&listener);
}

void Workbook::RemoveListener(Listener& listener)
{
    std::erase(m_listeners, &listener);
}

int Workbook::GetWorkbookNames(CStringArray& names, QString& message)
{
    message.clear();
    names.RemoveAll();
    if (!CheckWorkbook(message))
        return 0;
    for (const auto& entry : m_sheets->Names())
        names.Add(entry.first);
    return 1;
}

// A name that is not defined returns 0 with an empty message, which tells it apart from a missing
// workbook, where the message is set.
int Workbook::GetNamedWorkbookAddress(const QString& name, WorkbookAddress& address, QString& message)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    for (const auto& [defined, refersTo] : m_sheets->Names()) {
        if (defined.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QString text = refersTo;
        // The reference is reduced to the form SetAddr reads, keeping the top left cell of a
        // range: "='Sheet 1'!$B$2:$C$4" becomes "Sheet 1!B2".
        text.remove(QLatin1Char('=')).remove(QLatin1Char('$')).remove(QLatin1Char('\''));
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            text.truncate(colon);
        address = WorkbookAddress(text);
        return 1;
    }
    return 0;
}

// Turns an address into a sheet pointer with row and column numbers. Writers pass create as true
// so that an unknown worksheet is added; readers pass false and get a message instead. The pointer
// leads into m_sheets, so a range must not be kept once the workbook is replaced or closed.
bool Workbook::Resolve(const WorkbookAddress& address, Range& range, bool create, QString& message)
{
    range = Range();
    if (!CheckWorkbook(message))
        return false;
    Sheets::Sheet* sheet = m_sheets->FindSheet(address.GetWorksheet());
    if (!sheet) {
        if (!create) {
            message = QorLang[QStringLiteral("worksheet name was not found in the workbook")];
            return false;
        }
        sheet = &m_sheets->AddSheet(address.GetWorksheet());
    }
    QString letters;
    int row = 1;
    address.GetCellComponents(letters, row);
    range.sheet = sheet;
    range.row = row;
    range.column = WorkbookAddress::ColumnNumber(letters);
    return true;
}

bool Workbook::InsertRows(const WorkbookAddress& address, int count, QString& message)
{
    Range range;
    if (!Resolve(address, range, true, message))
        return false;
    // Inserting keeps the height of the row that was there; the new rows start as the row they push down was.
    const double height = Sheets::RowHeight(*range.sheet, range.row);
    // The height was read first because this call moves it. If row 5 is 20 points high and two
    // rows go in, rows 5 and 6 get 20 and the old row, now row 7, keeps its 20.
    Sheets::InsertRows(*range.sheet, range.row, count);
    for (int r = range.row; r < range.row + count; ++r) {
        // A default height is not stored, as a missing entry already means it.
        if (height != Sheets::kDefaultRowHeight)
            range.sheet->rowHeights[r] = height;
        // The new rows are empty: the clear-after-insert flags find nothing to clear in them.
    }
    return true;
}

// In Insert mode a row is pushed in at the output address first, so the range returned names the
// new empty row. The output address itself stays where it is; moving on is the caller's task.
bool Workbook::PlaceOutput(Range& range, QString& message)
{
    if (m_mode == Insert && !InsertRows(m_output, 1, message))
        return false;
    return Resolve(m_output, range, true, message);
}

// Erasing the entry returns the row to the default height, also where an inserted row had taken
// over another one.
void Workbook::AutoFit(const Range& range)
{
    range.sheet->rowHeights.erase(range.row);
    Sheets::AutoFitColumn(*range.sheet, range.column);
}

// The frame shared by the single-cell writes: it finds the place, calls fill at most once and
// steps down. Without a workbook it returns before that step, so the address does not move.
int Workbook::WriteAtOutput(QString& message, const std::function<void(const Range&)>& fill)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    Range range;
    int result = 0;
    if (PlaceOutput(range, message)) {
        if (StopNow != 0) {
            message = Cancelled();
        } else {
            fill(range);
            result = 1;
        }
    }
    // The output moves on also when the write failed, so the rows after it keep their places.
    m_output.MoveDown();
    return result;
}

int Workbook::Write(const QString& text, bool bold, COLORREF colour, int alignment, QString& message)
{
    return WriteAtOutput(message, [&](const Range& range) {
        Sheets::Cell& cell = range.sheet->cells[{ range.row, range.column }];
        cell.value = text;
        cell.error = false;
        cell.bold = bold;
        cell.fontColour = colour;
        // Anything other than Centre or Right counts as left.
        cell.alignment = alignment == Centre ? kAlignCentre : alignment == Right ? kAlignRight : kAlignLeft;
        AutoFit(range);
    });
}

int Workbook::Write(const QVariant& value, QString& message)
{
    return WriteAtOutput(message, [&](const Range& range) {
        // Numbers stay numbers; anything else is kept as its text.
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        // The type is tested too, because a text such as "0012" converts to a number but has to
        // keep its zeros. An invalid value empties the cell. The cell's format and the column
        // width are left as they were.
        const bool numeric = isNumber && value.typeId() != QMetaType::QString;
        Sheets::Cell& cell = range.sheet->cells[{ range.row, range.column }];
        cell.value = numeric ? QVariant(number) : value.isValid() ? QVariant(value.toString()) : QVariant();
        cell.error = false;
    });
}

// Anchors the picture at the output address and moves on past the rows it covers. Unlike the
// single-cell writes, a failure here leaves the output address where it was.
int Workbook::Write(const QImage& image, QString& message, const Vector2D* sizeInInches)
{
    message.clear();
    Range range;
    if (!Resolve(m_output, range, true, message))
        return 0;
    if (image.isNull()) {
        message = QorLang[QStringLiteral("the picture is empty")];
        return 0;
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        message = QorLang[QStringLiteral("the picture could not be stored")];
        return 0;
    }
    // Sizes are in points, 72 to the inch. An image 200 pixels high without a given size becomes
    // 200 * 72 / 96 = 150 points, and 150 / 12.75 is 11.8, so it takes 12 rows.
    const double width = sizeInInches ? sizeInInches->x * 72 : MulDiv(image.width(), 72, kScreenPixelsPerInch);
    const double height = sizeInInches ? sizeInInches->y * 72 : MulDiv(image.height(), 72, kScreenPixelsPerInch);
    const int rows = std::max(1, int(std::ceil(height / kPictureRowHeight)));
    if (StopNow != 0) {
        message = Cancelled();
        return 0;
    }
    // Rows are inserted once the picture has been encoded and the stop flag checked, so a refused
    // picture does not shift the sheet.
    if (m_mode == Insert && !InsertRows(m_output, rows, message))
        return 0;
    if (!Resolve(m_output, range, true, message))
        return 0;
    // The row count holds for this height alone, so it replaces whatever heights the rows had,
    // including those InsertRows passed on.
    for (int r = range.row; r < range.row + rows; ++r)
        range.sheet->rowHeights[r] = kPictureRowHeight;
    range.sheet->pictures.push_back(Sheets::Picture{ range.row, range.column, png, image.size(), width, height });
    for (int r = 0; r < rows; ++r)
        m_output.MoveDown();
    return 1;
}

// Writes the title, then the rows, then a closing line if the table was cut short, and last the
// merges and widths. The limit counts the table's row 0, which is written in bold, but not the
// title: a limit of 10 on a table of 50 rows gives 12 lines with the title and the closing line.
int Workbook::Write(GReportTable& table, qint64 maximumRows, QString& message)
{
    message.clear();
    if (!CheckWorkbook(message))
        return 0;
    // The output address moves with each row, so the start is kept for merging the title and
    // fitting the columns at the end. Rows inserted later lie below it and do not shift it.
    const WorkbookAddress start = m_output;
    quint64 rows = 0;
    quint64 columns = 0;
    table.GetSize(rows, columns);
    // A limit of 0 (a table's own default) means no limit: it must not empty the table.
    if (maximumRows > 0 && quint64(maximumRows) < rows) {
        rows = quint64(maximumRows);
        table.SetTruncated(true);
    }
    // An empty table counts as written: not even its title goes in, and the output address stays.
    if (rows == 0 || columns == 0)
        return 1;

    bool ok = Write(table.GetTitle(), true, 0, Centre, message) != 0;
    for (quint64 i = 0; i < rows && ok && StopNow == 0; ++i) {
        Range range;
        if (!PlaceOutput(range, message)) {
            ok = false;
            break;
        }
        // Runs along the row beside the column number, so that listeners get the address of the
        // cell just filled.
        WorkbookAddress cellAddress = m_output;
        for (quint64 j = 0; j < columns; ++j, cellAddress.MoveRight()) {
            const int column = range.column + int(j);
            // A merge left from earlier output would hide the cells it covers, so it is removed
            // before the value goes in.
            Sheets::Unmerge(*range.sheet, range.row, column);
            Sheets::Cell& cell = range.sheet->cells[{ range.row, column }];
            int span = 1;
            bool outOfTol = false;
            const QString text = table.GetValueText(i, j, span, outOfTol);
            const GReportTableCell* source = nullptr;
            const bool found = table.GetCellConst(i, j, source);
            // Numbers go in as numbers; text (and bracketed out-of-tolerance values) stays text.
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            // A cell of type Text stays text even if it reads as a number. A bracketed value such
            // as "(1.25)" does not convert and so stays text as well.
            const bool numeric = found && source->GetType() != GReportTableCell::Text && isNumber;
            cell.value = text.isEmpty() && !found ? QVariant() : numeric ? QVariant(number) : QVariant(text);
            cell.error = false;
            cell.bold = i == 0;
            if (found) {
                // White stands where GetColor leaves the variable unchanged. A cell found in the
                // table is marked as filled in either case.
                COLORREF fill = 0xFFFFFF;
                source->GetColor(fill);
                cell.filled = true;
                cell.fill = fill;
                cell.alignment = TableAlignment(source->GetJustify());
            }
            for (Listener* listener : m_listeners)
                listener->TableCellWritten(cellAddress);
        }
        range.sheet->rowHeights.erase(range.row);
        m_output.MoveDown();
    }

    if (ok && StopNow == 0 && table.IsTruncated()) {
        // Write moves the output address down, so the line's own address is kept for the merge
        // below.
        const WorkbookAddress at = m_output;
        const QString text = QorFormat(QStringLiteral("...%s..."), QorLang[QStringLiteral("Truncated")]);
        ok = Write(text, true, 255, Centre, message) != 0;
        Range range;
        // The last column is included: four columns from column 2 span 2 to 5. A single column
        // needs no merge.
        if (ok && columns > 1 && Resolve(at, range, false, message))
            range.sheet->merges.push_back({ range.row, range.column, range.column + int(columns) - 1 });
    }
    Range title;
    if (ok && StopNow == 0 && columns > 1 && Resolve(start, title, false, message))
        title.sheet->merges.push_back({ title.row, title.column, title.column + int(columns) - 1 });
    // The fit comes after the merges, since AutoFitColumn passes over merged cells. Writing the
    // title had already widened the first column to the title's length; this pass sets it again
    // from the table's own cells.
    if (ok && Resolve(start, title, false, message))
        for (quint64 j = 0; j < columns; ++j)
            Sheets::AutoFitColumn(*title.sheet, title.column + int(j));

    // Rows written before the stop remain in the sheet, though the call reports failure.
    if (StopNow != 0) {
        message = Cancelled();
        return 0;
    }
    return ok ? 1 : 0;
}

// An empty cell is a success with an invalid value, while an unknown worksheet is a failure and is
// not created. The address moves down in both cases, so a loop of reads keeps its place.
int Workbook::Read(QVariant& value, QString& message)
{
    message.clear();
    value = QVariant();
    if (!CheckWorkbook(message))
        return 0;
    Range range;
    int result = 0;
    if (Resolve(m_output, range, false, message)) {
        const auto found = range.sheet->cells.find({ range.row, range.column });
        if (found != range.sheet->cells.end())
            value = found->second.value;
        result = 1;
    }
    m_output.MoveDown();
    return result;
}

// Fails with an empty message when the cell is empty or its text is not a number. The caller's
// value is then unchanged, but the output address has already moved down.
int Workbook::Read(double& value, QString& message)
{
    QVariant read;
    if (!Read(read, message))
        return 0;
    bool ok = false;
    const double number = read.toDouble(&ok);
    if (!ok)
        return 0;
    value = number;
    return 1;
}

int Workbook::Read(qint64& value, QString& message)
{
    double number = 0;
    if (!Read(number, message))
        return 0;
    // Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    value = qint64(std::llround(number));
    return 1;
}

int Workbook::Read(QString& value, QString& message)
{
    QVariant read;
    if (!Read(read, message))
        return 0;
    // Fifteen significant digits hide the noise of binary fractions: 0.1 + 0.2 reads as "0.3", and
    // a whole number such as 7 has no decimals. An empty cell gives an empty text and still
    // succeeds.
    value = read.typeId() == QMetaType::Double ? QString::number(read.toDouble(), 'g', 15) : read.toString();
    return 1;
}

} // namespace Excel
