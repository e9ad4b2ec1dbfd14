#pragma once
// The table model of the reports: a sparse grid of cells holding text, integers or doubles (with tolerance
// marking), spans, alignment, borders, colours and fonts, plus a title, a default precision and header-row
// markers. A table renders its cells as HTML fragments, exports itself as CSV lines, is written into workbooks
// and is stored in archives.
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Tolerance.h"
#include "qorcore/graphics/FontHelpers.h"

#include <QString>

class TextFileContainer;
class GReportTable;

// The serialisable base of report elements; it stores only a version byte.
class GReportObject : public CObject
{
    DECLARE_SERIAL(GReportObject)

public:
    GReportObject() = default;
    GReportObject(const GReportObject&) = default;
    GReportObject& operator=(const GReportObject&) = default;
    void Serialize(CArchive& ar) override;
};

class GReportTableCell : public CObject
{
    DECLARE_SERIAL(GReportTableCell)

public:
    enum Justify { Left = 0, Centre = 1, Right = 2 };
    enum Type { Text = 0, Double = 1, Integer = 2 };

    GReportTableCell() { SetDefaults(); }
    GReportTableCell(const GReportTableCell& other) : CObject() { *this = other; }
    GReportTableCell& operator=(const GReportTableCell& other);

    void SetDefaults();
    void SetIndices(quint64 row, quint64 column)
    {
        m_row = row;
        m_column = column;
    }
    void GetIndices(quint64& row, quint64& column) const
    {
        row = m_row;
        column = m_column;
    }
    quint64 GetRow() const { return m_row; }
    quint64 GetColumn() const { return m_column; }
    void SetSpan(int span) { m_span = span; }
    int GetSpan() const { return m_span; }
    void SetJustify(int justify) { m_justify = justify; }
    int GetJustify() const { return m_justify; }
    void SetType(int type) { m_type = type; }
    int GetType() const { return m_type; }
    void SetBorder(int border) { m_border = border; }
    int GetBorder() const { return m_border; }
    void SetColor(COLORREF colour)
    {
        m_background = colour;
        m_hasBackground = true;
    }
    bool GetColor(COLORREF& colour) const
    {
        colour = m_background;
        return m_hasBackground;
    }
    void SetTextColor(COLORREF colour)
    {
        m_textColour = colour;
        m_hasTextColour = true;
    }
    bool GetTextColor(COLORREF& colour) const
    {
        colour = m_textColour;
        return m_hasTextColour;
    }
    void SetFontType(const LogFont& font, int size)
    {
        m_font = font;
        m_fontSize = size;
        m_fontOverride = 1;
    }
    bool GetFontType(LogFont& font, int& size) const
    {
        font = m_font;
        size = m_fontSize;
        return m_fontOverride;
    }
    bool IsFontOverride() const { return m_fontOverride != 0; }
    void SetSignificantDigits(int digits) { m_digits = digits; }
    int GetSignificantDigits() const { return m_digits; }

    void SetValue(const QString& text)
    {
        m_text = text;
        m_type = Text;
    }
    void SetValue(int value)
    {
        m_int = value;
        m_type = Integer;
    }
    void SetValue(double value)
    {
        m_double = value;
        m_type = Double;
    }
    bool GetValue(QString& text) const;
    bool GetValue(int& value) const;
    bool GetValue(double& value) const;
    void SetTolerance(const Tolerance& tolerance) { m_tolerance = tolerance; }
    const Tolerance& GetTolerance() const { return m_tolerance; }
    void SetOutOfTol(bool forced) { m_outOfTol = forced; }
    void SetBracketOutOfTolerance(bool bracket) { m_bracket = bracket; }

    // True for a double outside its tolerance, or when the mark is forced.
    bool IsOutOfTolerance() const;
    // The text shown for the value; digits of double cells default to the table's precision.
    QString GetValueText(const GReportTable& table, int& span, bool& outOfTol) const;
    // The HTML of the cell, appended: the opening tag, the alignment paragraph, the escaped text with "</td>"
    // and a line feed, and a line feed.
    void GetHTMLCellData(const GReportTable& table, CStringArray& fragments) const;

    void Serialize(CArchive& ar) override;

private:
    quint64 m_row = 0;
    quint64 m_column = 0;
    int m_span = 1;
    int m_justify = Right;
    int m_type = Text;
    QString m_text;
    int m_int = 0;
    double m_double = 0.0;
    Tolerance m_tolerance;
    bool m_bracket = false;
    bool m_outOfTol = false;
    int m_border = 0;
    bool m_hasBackground = false;
    COLORREF m_background = 0xFFFFFF;
    bool m_hasTextColour = false;
    COLORREF m_textColour = 0;
    int m_digits = -1;
    int m_fontOverride = 0;
    int m_fontSize = 9;
    LogFont m_font;
};

class GReportTable : public GReportObject
{
    DECLARE_SERIAL(GReportTable)

public:
    GReportTable() = default;
    GReportTable(const GReportTable& other);
    GReportTable& operator=(const GReportTable& other);
    ~GReportTable() override = default;

    // Cell creation: every call appends a new cell, also where one exists.
    void SetCell(quint64 row, quint64 column, const QString& text, int span = 1);
    GReportTableCell& SetCell(quint64 row, quint64 column, const QString& text, COLORREF colour, int span);
    GReportTableCell& SetCell(quint64 row, quint64 column, double value, int span = 1, bool outOfTol = false,
                              int digits = -1);
    void SetCell(quint64 row, quint64 column, int value, int span = 1);
    void SetEmptyCell(quint64 row, quint64 column);

    // Look-up.
    bool GetCell(quint64 row, quint64 column, GReportTableCell*& cell) const;
    bool GetCellConst(quint64 row, quint64 column, const GReportTableCell*& cell) const;
    bool GetCell(quint64 row, quint64 column, int& value) const;
    bool GetCell(quint64 row, quint64 column, double& value) const;
    bool GetCell(quint64 row, quint64 column, QString& value) const;
    GReportTableCell& GetCellOrGrow(quint64 row, quint64 column);
    bool GetCellOptimized(quint64 row, quint64 column, GReportTableCell*& cell, qint64* index = nullptr) const;
    void SetNeverUseOptimizedGet(bool never) { m_neverOptimized = never; }

    // Formatting of ranges.
    void SetColJustify(quint64 column, int justify);
    void SetColTolerance(quint64 column, const Tolerance& tolerance);
    void SetColTolerance(quint64 column, double tolerance);
    void SetColTolerance(quint64 column, double low, double high);
    void SetRowJustify(quint64 row, int justify);
    void SetRowBorderType(quint64 row, int border);
    void SetCellBorder(quint64 row, quint64 column, int border) { GetCellOrGrow(row, column).SetBorder(border); }
    bool SetCellPrecision(quint64 row, quint64 column, int digits);
    bool SetCellJustify(quint64 row, quint64 column, int justify);

    void GetSize(quint64& rows, quint64& columns) const;
    void RemoveColumn(quint64 column);
    void Append(const GReportTable& other);
    QString GetValueText(quint64 row, quint64 column, int& span, bool& outOfTol) const;
    void GetHTMLCellData(quint64 row, quint64 column, CStringArray& fragments, int& span) const;

    // Header rows.
    void SetHeaderRows(int rows) { m_headerRows = rows; }
    int GetHeaderRows() const { return m_headerRows; }
    void AddHeaderMarker(quint32 row);
    bool IsHeaderRow(quint32 row) const;
    bool HasHeaderRows() const { return m_headerMarkers.GetSize() > 0; }
    // 1 with the block of consecutive markers that ends at the largest marker below row; 0 when there is none.
    int FindClosestHeaderBlock(quint32 row, quint32& first, quint32& last) const;

    // The title, an empty line, and a line per row with one item per column; a place without a cell, or
    // covered by a span, gives an empty item so that no value moves into another column.
    void ExportCSV(TextFileContainer& file) const;

    void SetTitle(const QString& title) { m_title = title; }
    QString GetTitle() const { return m_title; }
    void SetPrecision(int precision) { m_precision = precision; }
    int GetPrecision() const { return m_precision; }
    void SetTablePercentWidth(int percent) { m_widthPercent = percent; }
    int GetTablePercentWidth() const { return m_widthPercent; }
    void SetMaxTableRows(quint64 rows) { m_maxRows = rows; }
    quint64 GetMaxTableRows() const { return m_maxRows; }
    bool IsEmptyTable() const { return m_cells.GetSize() == 0; }
    void SetTruncated(bool truncated) { m_truncated = truncated; }
    bool IsTruncated() const { return m_truncated; }
    void SetPermitAutoTruncate(bool permit) { m_autoTruncate = permit; }
    bool IsAutoTruncatePermitted() const { return m_autoTruncate; }

    quint64 GetCellCount() const { return m_cells.GetSize(); }
    const GReportTableCell& GetCellAt(quint64 index) const { return m_cells.Get(index); }

    void Serialize(CArchive& ar) override;

private:
    GReportTableCell& AddCell(quint64 row, quint64 column);
    void NoteOrder();
    template <class Apply>
    void ForRowFromColumnZero(quint64 row, Apply&& apply);

    QorObArray<GReportTableCell> m_cells;
    int m_headerRows = 0;
    int m_precision = 6;
    QString m_title;
    int m_widthPercent = 100;
    quint64 m_maxRows = 0;
    bool m_truncated = false;
    bool m_autoTruncate = true;
    bool m_neverOptimized = false;
    CDWordArray m_headerMarkers;
    // Whether the cells run in (row, column) order, which the binary search needs. Cells grown at an earlier
    // place, or added out of order by a caller, switch the look-up to the scan rather than miss a cell.
    bool m_ordered = true;
};
