#pragma once
// Reports written into spreadsheets: texts, values, pictures and whole report tables at a moving output
// address, values read back, macros run, and the workbook saved as .xlsx, .xlsm, .xltx, .xltm or .xls.
//
// On this platform there is no spreadsheet program to drive. Excel::Sheets is an in-process workbook that offers
// the operations the writer needs of one (insert a row, set a value, bold, colour, alignment, fill, row height,
// fit, merge, pictures, names, macros) and saves itself through libxlsxwriter, or as a binary workbook with its
// values and names (ExcelXlsWriter.h). Text is always stored as text, never read as a formula. An existing
// workbook file is read into one with its sheets, values and names (see ExcelWorkbookReader.h), and is then
// written, read and saved as one made here.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/math/Vector2D.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class GReportTable;
class QorProgress;

namespace Excel {

// A sheet and a cell ("Data!B7"), or the whole row or column of the cell.
class WorkbookAddress
{
public:
    enum Kind { Normal = 1, Row = 2, Column = 4 };

    WorkbookAddress() = default;
    explicit WorkbookAddress(const QString& text) { SetAddr(text); }
    virtual ~WorkbookAddress() = default;
    WorkbookAddress(const WorkbookAddress&) = default;
    WorkbookAddress& operator=(const WorkbookAddress&) = default;

    // "sheet!cell" or "sheet" (cell A1); a cell that is not letters followed by digits becomes A1.
    void SetAddr(const QString& text);
    QString GetWorksheet() const { return m_worksheet; }
    // The cell ("B7"), its row ("7:7") or its column ("B:B") by kind.
    QString GetCell() const;
    void GetCellComponents(QString& letters, int& row) const;
    void MoveDown();
    void MoveUp();
    void MoveRight();
    void MoveLeft();
    void MakeNormalAddress() { m_kind = Normal; }
    void MakeRowAddress() { m_kind = Row; }
    void MakeColAddress() { m_kind = Column; }
    bool IsRowAddr() const { return m_kind == Row; }
    bool IsColAddr() const { return m_kind == Column; }
    int GetKind() const { return m_kind; }

    // Column letters and numbers from 1: A = 1, Z = 26, AA = 27.
    static int ColumnNumber(const QString& letters);
    static QString ColumnLetters(int column);

private:
    void SetComponents(const QString& letters, int row);

    QString m_worksheet;
    QString m_cell = QStringLiteral("A1");
    int m_kind = Normal;
};

// The in-process workbook. Rows and columns count from 1.
class Sheets
{
public:
    struct Cell
    {
        QVariant value; // QString (text), double or bool; invalid when empty
        bool error = false; // the text is an error value such as #DIV/0!, as a formula's result gives it
        bool bold = false;
        COLORREF fontColour = 0;
        int alignment = 0; // 0 general, -4131 left, -4108 centre, -4152 right
        bool filled = false;
        COLORREF fill = 0xFFFFFF;
    };
    struct Picture
    {
        int row = 1;
        int column = 1;
        QByteArray png;
        QSize pixels;
        double widthPoints = 0;
        double heightPoints = 0;
    };
    struct Merge
    {
        int row = 1;
        int firstColumn = 1;
        int lastColumn = 1;
    };
    struct Sheet
    {
        QString name;
        std::map<std::pair<int, int>, Cell> cells;
        std::map<int, double> rowHeights;
        std::map<int, double> columnWidths; // in characters
        std::vector<Merge> merges;
        std::vector<Picture> pictures;
    };

    static constexpr double kDefaultRowHeight = 15.0;

    Sheets();
    // A workbook without any sheet yet, for a reader that adds the sheets of a file.
    struct NoSheets
    {};
    explicit Sheets(NoSheets) {}

    int SheetCount() const { return int(m_sheets.size()); }
    Sheet& SheetAt(int index) { return m_sheets[std::size_t(index)]; }
    const Sheet& SheetAt(int index) const { return m_sheets[std::size_t(index)]; }
    // The sheet of that name regardless of case, or the first one for an empty name; null when there is none.
    Sheet* FindSheet(const QString& name);
    Sheet& AddSheet(const QString& name);

    // Shifts the rows from row down by count, with their heights, merges and pictures.
    static void InsertRows(Sheet& sheet, int row, int count);
    static double RowHeight(const Sheet& sheet, int row);
    // Widens a column to its longest text or number, as a spreadsheet fits it.
    static void AutoFitColumn(Sheet& sheet, int column);
    static void Unmerge(Sheet& sheet, int row, int column);

    void DefineName(const QString& name, const QString& refersTo) { m_names.emplace_back(name, refersTo); }
    const std::vector<std::pair<QString, QString>>& Names() const { return m_names; }
    void DefineMacro(const QString& name, std::function<void(Sheets&)> macro)
    {
        m_macros[name.toUpper()] = std::move(macro);
    }
    bool RunMacro(const QString& name);

    // Writes the workbook as .xlsx; false with a message when the writer fails.
    bool SaveXlsx(const QString& path, QString& message) const;

private:
    std::vector<Sheet> m_sheets;
    std::vector<std::pair<QString, QString>> m_names;
    std::map<QString, std::function<void(Sheets&)>> m_macros;
};

class Workbook
{
public:
    enum OutputMode { Insert = 1, Overwrite = 0 };
    enum Alignment { Centre = 2, Right = 3 };

    class Listener : public CObject
    {
    public:
        virtual void TableCellWritten(const WorkbookAddress& address) = 0;
    };
    // Counts the cells written into a progress display.
    class QorProgressListener : public Listener
    {
    public:
        QorProgressListener(QorProgress& progress, int& done, int& total)
            : m_progress(progress), m_done(done), m_total(total)
        {}
        void TableCellWritten(const WorkbookAddress& address) override;

    private:
        QorProgress& m_progress;
        int& m_done;
        int& m_total;
    };

    Workbook();
    virtual ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Each operation gives 1 on success and 0 with a message.
    int InitInterface(QString& message);
    int CreateNewWorkbook(QString& message);
    int OpenExistingWorkbook(const QString& path, QString& message);
    int CloseWorkbook(QString& message);
    int Save(QString& message);
    // Checks the workbook and the format first; the file is written beside its name and renamed over it, so a
    // failed save leaves an existing file as it was. Without overwrite an existing file is kept and the save
    // fails.
    int SaveAs(const QString& path, bool overwrite, QString& message);
    int RunMacro(const QString& name, QString& message);

    void SetOutputAddress(const WorkbookAddress& address) { m_output = address; }
    void GetOutputAddress(WorkbookAddress& address) const { address = m_output; }
    void SetOutputMode(int mode) { m_mode = mode; }
    int GetOutputMode() const { return m_mode; }
    void SetClearAfterInsert(int comments, int contents, int formats, int notes, int outline);

    void AddListener(Listener& listener);
    void RemoveListener(Listener& listener);

    int GetWorkbookNames(CStringArray& names, QString& message);
    int GetNamedWorkbookAddress(const QString& name, WorkbookAddress& address, QString& message);

    int Write(const QString& text, bool bold, COLORREF colour, int alignment, QString& message);
    int Write(const QVariant& value, QString& message);
    // A picture at the output address, sized in inches when a size is given, else by its pixels at 96 per inch.
    int Write(const QImage& image, QString& message, const Vector2D* sizeInInches = nullptr);
    // Up to maximumRows rows of the table (all of them when maximumRows is not positive) under its title.
    int Write(GReportTable& table, qint64 maximumRows, QString& message);

    int Read(qint64& value, QString& message);
    int Read(double& value, QString& message);
    int Read(QString& value, QString& message);
    int Read(QVariant& value, QString& message);

    // The spreadsheet this workbook drives; null before one is created.
    Sheets* GetSheets() { return m_sheets.get(); }

private:
    struct Range
    {
        Sheets::Sheet* sheet = nullptr;
        int row = 1;
        int column = 1;
    };

    bool CheckWorkbook(QString& message);
    bool Resolve(const WorkbookAddress& address, Range& range, bool create, QString& message);
    bool InsertRows(const WorkbookAddress& address, int count, QString& message);
    bool PlaceOutput(Range& range, QString& message);
    // Places the output, fills the cell there unless cancelled, and moves the output down.
    int WriteAtOutput(QString& message, const std::function<void(const Range&)>& fill);
    void AutoFit(const Range& range);

    std::vector<Listener*> m_listeners;
    bool m_connected = false;
    std::unique_ptr<Sheets> m_sheets;
    QString m_savedPath;
    WorkbookAddress m_output;
    int m_mode = Insert;
    int m_clearComments = 0;
    int m_clearContents = 0;
    int m_clearFormats = 0;
    int m_clearNotes = 0;
    int m_clearOutline = 0;
};

} // namespace Excel
