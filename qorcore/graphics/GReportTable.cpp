/*
 * Keeps a sparse table as one flat list of cells in the order they were added, and formats,
 * exports and stores it. The setters append through AddCell, which watches whether the list still
 * runs in (row, column) order. Look-ups by place go through GetCellOptimized, which picks a binary
 * search or a plain scan by that flag. HTML and CSV output both take a cell's text from its
 * GetValueText, so digits, rounding and brackets agree. Code that alters the list by another way
 * than AddCell has to call NoteOrder afterwards, as RemoveColumn and Serialize do.
 */
#include "qorcore/graphics/GReportTable.h"

#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/foundation/QorArchiveHelper.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"

#include <algorithm>

// The schema number stays 0, because the stored layout is told apart by the version byte that each
// Serialize writes itself.
IMPLEMENT_SERIAL(GReportObject, CObject, 0)
IMPLEMENT_SERIAL(GReportTableCell, CObject, 0)
IMPLEMENT_SERIAL(GReportTable, GReportObject, 0)

namespace {

// Raise this when the stored cell grows, and read the new fields only from that version on: the
// digits are read from version 1, the font override from version 2.
constexpr BYTE kCellVersion = 2;
// The same rule for the table: header markers are read from version 1, the auto-truncate flag from
// version 2.
constexpr BYTE kTableVersion = 2;

// A text that a spreadsheet would take for a formula when it opens the file ("=", "+", "-", "@", or a leading
// tab or carriage return that some programs strip first) is kept as text by a leading apostrophe.
QString CsvSafeText(const QString& text)
{
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // Only the first character decides: "-A1" becomes "'-A1", while "A-1" passes unchanged.
    if (!text.isEmpty() && kFormulaStarts.contains(text.front()))
        return QLatin1Char('\'') + text;
    return text;
}

} // namespace

// The version read here is not used, but the byte must still be consumed, or what a derived class
// reads next would start one byte early.
void GReportObject::Serialize(CArchive& ar)
{
    BYTE version = 0;
    if (ar.IsStoring())
        ar << version;
    else
        ar >> version;
}

// ---- cell ----

GReportTableCell& GReportTableCell::operator=(const GReportTableCell& other)
{
    if (&other == this)
        return *this;
    // The copy constructor also comes through here, so a new field has to be added to this list as
    // well as to SetDefaults. The place is copied too, which is why Append sets the indices again
    // after assigning.
    m_row = other.m_row;
    m_column = other.m_column;
    m_span = other.m_span;
    m_justify = other.m_justify;
    m_type = other.m_type;
    m_text = other.m_text;
    m_int = other.m_int;
    m_double = other.m_double;
    m_tolerance = other.m_tolerance;
    m_bracket = other.m_bracket;
    m_outOfTol = other.m_outOfTol;
    m_border = other.m_border;
    m_hasBackground = other.m_hasBackground;
    m_background = other.m_background;
    m_hasTextColour = other.m_hasTextColour;
    m_textColour = other.m_textColour;
    m_digits = other.m_digits;
    m_fontOverride = other.m_fontOverride;
    m_fontSize = other.m_fontSize;
    m_font = other.m_font;
    return *this;
}

void GReportTableCell::SetDefaults()
{
    m_row = m_column = 0;
    m_span = 1;
    m_justify = Right;
    m_type = Text;
    m_text.clear();
    m_int = 0;
    m_double = 0.0;
    m_tolerance = Tolerance();
    m_bracket = m_outOfTol = false;
    m_border = 0;
    m_hasBackground = false;
    m_background = 0xFFFFFF;
    m_hasTextColour = false;
    m_textColour = 0;
    // A negative count means that the cell has no digits of its own and follows the table's
    // precision; 0 is a real setting and shows no decimals.
    m_digits = -1;
    m_fontOverride = 0;
    m_fontSize = 9;
    m_font = LogFont();
    m_font.lfFaceName = QStringLiteral("Arial Unicode MS");
}

// The three getters do not convert. An integer cell asked for a double returns false and leaves
// the caller's variable as it was.
bool GReportTableCell::GetValue(QString& text) const
{
    if (m_type != Text)
        return false;
    text = m_text;
    return true;
}

bool GReportTableCell::GetValue(int& value) const
{
    if (m_type != Integer)
        return false;
    value = m_int;
    return true;
}

bool GReportTableCell::GetValue(double& value) const
{
    if (m_type != Double)
        return false;
    value = m_double;
    return true;
}

// The forced mark works for a cell of whatever type, but a tolerance is only tested for doubles,
// so an integer cell is never marked by its tolerance.
bool GReportTableCell::IsOutOfTolerance() const
{
    return m_outOfTol
           || (m_type == Double && m_tolerance.IsActive() && m_tolerance.IsOutsideTolerance(m_double, nullptr));
}

QString GReportTableCell::GetValueText(const GReportTable& table, int& span, bool& outOfTol) const
{
    // Both outputs are set before the type is looked at, so they hold even when the text turns out
    // empty.
    span = m_span;
    outOfTol = IsOutOfTolerance();
    switch (m_type) {
    case Text: return m_text;
    case Integer: return QorFormat(QStringLiteral("%d"), m_int);
    case Double: {
        const int digits = m_digits < 0 ? table.GetPrecision() : m_digits;
        // The brackets need both the mark and the cell's bracket setting. With 3 digits, 12.5
        // shows as "12.500", or as "[12.500]" when both are set.
        const QString format = outOfTol && m_bracket ? QStringLiteral("[%.*f]") : QStringLiteral("%.*f");
        return QorFormat(format, digits, AdjustDoubleForRounding(m_double));
    }
    // SetType and loading accept whatever number they get; one outside the three types shows as
    // empty text.
    default: return QString();
    }
}

void GReportTableCell::GetHTMLCellData(const GReportTable& table, CStringArray& fragments) const
{
    int span = 1;
    bool outOfTol = false;
    const QString text = GetValueText(table, span, outOfTol);
    // The colspan attribute is written only for spans above 1, and the red background follows the
    // same out-of-tolerance result that decides the brackets.
    if (outOfTol)
        fragments.Add(m_span > 1 ? QorFormat(QStringLiteral("<td colspan=\"%d\" bgcolor=FF0000>"), m_span)
                                 : QStringLiteral("<td bgcolor=FF0000>"));
    else
        fragments.Add(m_span > 1 ? QorFormat(QStringLiteral("<td colspan=\"%d\">"), m_span) : QStringLiteral("<td>"));
    switch (m_justify) {
    case Left: fragments.Add(QStringLiteral("<p align=\"left\">")); break;
    case Right: fragments.Add(QStringLiteral("<p align=\"right\">")); break;
    case Centre: fragments.Add(QStringLiteral("<p align=\"center\">")); break;
    // An alignment outside the three known values adds no paragraph tag, so the cell then yields
    // one fragment fewer.
    default: break;
    }
    // Cell texts come from files and controllers (point, pose and tool names): they must stay text in the page.
    fragments.Add(QorFormat(QStringLiteral("%s</td>\n"), text.toHtmlEscaped()));
    fragments.Add(QStringLiteral("\n"));
}

void GReportTableCell::Serialize(CArchive& ar)
{
    QorArchiveHelper helper(ar);
    // The colours travel through the archive as plain ints, converted here for storing and cast
    // back to COLORREF after loading.
    int background = int(m_background);
    int textColour = int(m_textColour);
    if (ar.IsStoring()) {
        // The order of this chain is the file format: the reading branch has to take the fields in
        // the same order and with the same types.
        helper << kCellVersion << m_row << m_column << m_span << m_justify << m_type << m_text << m_int << m_double
               << m_border << background << textColour << m_hasBackground << m_hasTextColour << m_bracket << m_outOfTol
               << m_digits << BYTE(m_fontOverride);
        // The font follows only when the override byte is 1, so the reader has to look at that
        // byte before it knows whether a size and a font come next.
        if (m_fontOverride == 1) {
            helper << m_fontSize;
            SerializeLOGFONT(m_font, helper);
        }
    } else {
        BYTE version = 0;
        helper >> version >> m_row >> m_column >> m_span >> m_justify >> m_type >> m_text >> m_int >> m_double
            >> m_border >> background >> textColour >> m_hasBackground >> m_hasTextColour >> m_bracket >> m_outOfTol;
        m_background = COLORREF(background);
        m_textColour = COLORREF(textColour);
        // A field that the stored version lacks keeps the value the cell already had; in a new
        // cell that is the default, here -1 for the table's precision.
        if (version >= 1)
            helper >> m_digits;
        if (version >= 2) {
            // It was stored as one byte while the member is an int, so it has to be read through a
            // BYTE.
            BYTE override = 0;
            helper >> override;
            m_fontOverride = override;
            if (m_fontOverride == 1) {
                helper >> m_fontSize;
                SerializeLOGFONT(m_font, helper);
            }
        }
    }
    // The tolerance closes the record in both directions, after the version-dependent fields; a
    // new field belongs before it.
    m_tolerance.Serialize(ar);
}

// ---- table ----

GReportTable::GReportTable(const GReportTable& other) : GReportObject(other)
{
    *this = other;
}

GReportTable& GReportTable::operator=(const GReportTable& other)
{
    if (&other == this)
        return *this;
    m_cells = other.m_cells;
    m_headerRows = other.m_headerRows;
    m_precision = other.m_precision;
    m_title = other.m_title;
    m_widthPercent = other.m_widthPercent;
    m_maxRows = other.m_maxRows;
    m_truncated = other.m_truncated;
    m_autoTruncate = other.m_autoTruncate;
    m_neverOptimized = other.m_neverOptimized;
    m_headerMarkers.Copy(other.m_headerMarkers);
    // The flag describes the order of the list just copied, so it must travel with the cells.
    m_ordered = other.m_ordered;
    return *this;
}

// Comparing with the last cell is enough, because a list without a descending neighbour is sorted.
// After (2,3), adding (2,1) clears the flag, while a second (2,3) keeps it. The flag is never set
// back to true here.
GReportTableCell& GReportTable::AddCell(quint64 row, quint64 column)
{
    auto cell = std::make_unique<GReportTableCell>();
    cell->SetIndices(row, column);
    if (m_cells.GetSize() > 0) {
        const GReportTableCell& last = m_cells.GetLastElement();
        if (last.GetRow() > row || (last.GetRow() == row && last.GetColumn() > column))
            m_ordered = false;
    }
    // The reference is taken before the move, since the pointer is empty afterwards while the cell
    // itself stays where it is.
    GReportTableCell& added = *cell;
    m_cells.Add(std::move(cell));
    return added;
}

// Judges the whole list anew and, unlike AddCell, can turn the flag back on. It stops at the first
// descending pair; a list of no cells or one cell counts as ordered.
void GReportTable::NoteOrder()
{
    m_ordered = true;
    for (quint64 i = 1; i < m_cells.GetSize() && m_ordered; ++i) {
        const GReportTableCell& a = m_cells.Get(i - 1);
        const GReportTableCell& b = m_cells.Get(i);
        m_ordered = a.GetRow() < b.GetRow() || (a.GetRow() == b.GetRow() && a.GetColumn() <= b.GetColumn());
    }
}

// Look-ups answer with the first cell of a place, so setting a place again does not change what
// they return. To change an existing cell, fetch it with GetCellOrGrow and set its value.
void GReportTable::SetCell(quint64 row, quint64 column, const QString& text, int span)
{
    GReportTableCell& cell = AddCell(row, column);
    cell.SetValue(text);
    cell.SetSpan(span);
}

GReportTableCell& GReportTable::SetCell(quint64 row, quint64 column, const QString& text, COLORREF colour, int span)
{
    GReportTableCell& cell = AddCell(row, column);
    cell.SetValue(text);
    cell.SetColor(colour);
    cell.SetSpan(span);
    return cell;
}

GReportTableCell& GReportTable::SetCell(quint64 row, quint64 column, double value, int span, bool outOfTol, int digits)
{
    GReportTableCell& cell = AddCell(row, column);
    cell.SetValue(value);
    cell.SetSpan(span);
    // The mark and the digits are passed on only when the caller gave them; otherwise the new
    // cell's defaults stay, and a tolerance set later can still mark it.
    if (outOfTol)
        cell.SetOutOfTol(true);
    if (digits >= 0)
        cell.SetSignificantDigits(digits);
    return cell;
}

void GReportTable::SetCell(quint64 row, quint64 column, int value, int span)
{
    GReportTableCell& cell = AddCell(row, column);
    cell.SetValue(value);
    cell.SetSpan(span);
}

// An empty cell differs from no cell: it counts in GetSize, look-ups find it, and it makes
// ExportCSV write its row.
void GReportTable::SetEmptyCell(quint64 row, quint64 column)
{
    AddCell(row, column).SetValue(QString());
}

// On failure the cell is null and the index, if asked for, is -1. The cell handed out can be
// changed even though the method is const, but callers must not move it with SetIndices, because
// m_ordered would not notice.
bool GReportTable::GetCellOptimized(quint64 row, quint64 column, GReportTableCell*& cell, qint64* index) const
{
    cell = nullptr;
    if (index)
        *index = -1;
    const qint64 count = qint64(m_cells.GetSize());
    qint64 found = -1;
    if (m_neverOptimized || !m_ordered) {
        for (qint64 i = 0; i < count && found < 0; ++i)
            if (m_cells.Get(quint64(i)).GetRow() == row && m_cells.Get(quint64(i)).GetColumn() == column)
                found = i;
    } else {
        qint64 low = 0;
        // The positions are signed so that an empty list gives -1 here and the loop is skipped.
        qint64 high = count - 1;
        qint64 middle = -1;
        while (low <= high) {
            const qint64 m = (low + high) / 2;
            const quint64 r = m_cells.Get(quint64(m)).GetRow();
            // The search looks for the row only and may land on whichever of its cells comes up
            // first; the column is found by walking from there.
            if (r == row) {
                middle = m;
                break;
            }
            if (r < row)
                low = m + 1;
            else
                high = m - 1;
        }
        if (middle >= 0) {
            auto at = [&](qint64 i) -> const GReportTableCell& { return m_cells.Get(quint64(i)); };
            // With columns 0, 1, 2 and 5 in the row and the search landing on 2, column 0 is
            // sought to the left and column 5 to the right. The walk ends at the edge of the row,
            // so a missing column is given up there.
            const int step = column < at(middle).GetColumn() ? -1 : 1;
            for (qint64 i = middle; i >= 0 && i < count && at(i).GetRow() == row; i += step)
                if (at(i).GetColumn() == column) {
                    found = i;
                    break;
                }
            // A place set twice answers with the cell set first, as the scan does.
            while (found > 0 && at(found - 1).GetRow() == row && at(found - 1).GetColumn() == column)
                --found;
        }
    }
    if (found < 0)
        return false;
    cell = &m_cells.Get(quint64(found));
    if (index)
        *index = found;
    return true;
}

bool GReportTable::GetCell(quint64 row, quint64 column, GReportTableCell*& cell) const
{
    return GetCellOptimized(row, column, cell);
}

bool GReportTable::GetCellConst(quint64 row, quint64 column, const GReportTableCell*& cell) const
{
    // A separate mutable pointer is needed, because the look-up's reference parameter cannot bind
    // to a pointer to const.
    GReportTableCell* found = nullptr;
    const bool ok = GetCellOptimized(row, column, found);
    cell = found;
    return ok;
}

// False means either that the place has no cell or that its cell holds another type; the value
// stays untouched in both cases.
bool GReportTable::GetCell(quint64 row, quint64 column, int& value) const
{
    GReportTableCell* cell = nullptr;
    return GetCellOptimized(row, column, cell) && cell->GetValue(value);
}

bool GReportTable::GetCell(quint64 row, quint64 column, double& value) const
{
    GReportTableCell* cell = nullptr;
    return GetCellOptimized(row, column, cell) && cell->GetValue(value);
}

bool GReportTable::GetCell(quint64 row, quint64 column, QString& value) const
{
    GReportTableCell* cell = nullptr;
    return GetCellOptimized(row, column, cell) && cell->GetValue(value);
}

// The new cell goes to the end of the list. If its place lies before the last cell's, the flag is
// cleared and look-ups scan until NoteOrder finds the list in order again.
GReportTableCell& GReportTable::GetCellOrGrow(quint64 row, quint64 column)
{
    GReportTableCell* cell = nullptr;
    if (GetCellOptimized(row, column, cell))
        return *cell;
    GReportTableCell& added = AddCell(row, column);
    added.SetValue(QString());
    return added;
}

// Walks down from row 0 and stops at the first row without a cell in this column: with cells in
// rows 0, 1 and 3, row 3 is not reached. Cells added later are not affected, so call this after
// filling the table.
void GReportTable::SetColJustify(quint64 column, int justify)
{
    GReportTableCell* cell = nullptr;
    for (quint64 row = 0; GetCellOptimized(row, column, cell); ++row)
        cell->SetJustify(justify);
}

// Text headings in the column receive the tolerance too, but it has no effect on them, as only
// doubles are tested.
void GReportTable::SetColTolerance(quint64 column, const Tolerance& tolerance)
{
    GReportTableCell* cell = nullptr;
    for (quint64 row = 0; GetCellOptimized(row, column, cell); ++row)
        cell->SetTolerance(tolerance);
}

void GReportTable::SetColTolerance(quint64 column, double tolerance)
{
    Tolerance band;
    band.Set(tolerance);
    SetColTolerance(column, band);
}

void GReportTable::SetColTolerance(quint64 column, double low, double high)
{
    Tolerance band;
    band.Set(low, high);
    SetColTolerance(column, band);
}

// Starts at the row's cell in column 0 and applies the change to the cells that follow it in the
// list while the row stays the same. It therefore relies on a row's cells lying next to each
// other, and does nothing when column 0 has no cell.
template <class Apply>
void GReportTable::ForRowFromColumnZero(quint64 row, Apply&& apply)
{
    GReportTableCell* cell = nullptr;
    qint64 index = -1;
    if (!GetCellOptimized(row, 0, cell, &index))
        return;
    for (quint64 i = quint64(index); i < m_cells.GetSize() && m_cells.Get(i).GetRow() == row; ++i)
        apply(m_cells.Get(i));
}

void GReportTable::SetRowJustify(quint64 row, int justify)
{
    ForRowFromColumnZero(row, [&](GReportTableCell& cell) { cell.SetJustify(justify); });
}

void GReportTable::SetRowBorderType(quint64 row, int border)
{
    GReportTableCell* first = nullptr;
    if (GetCellOptimized(row, 0, first)) {
        ForRowFromColumnZero(row, [&](GReportTableCell& cell) { cell.SetBorder(border); });
        return;
    }
    // Without a cell in column 0 there is no starting point, so the whole list is searched for
    // cells of the row.
    for (CObject* object : m_cells)
        if (auto* cell = static_cast<GReportTableCell*>(object); cell->GetRow() == row)
            cell->SetBorder(border);
}

// Reports a missing cell with false and creates none, in contrast to SetCellBorder, which grows
// one.
bool GReportTable::SetCellPrecision(quint64 row, quint64 column, int digits)
{
    GReportTableCell* cell = nullptr;
    if (!GetCellOptimized(row, column, cell))
        return false;
    cell->SetSignificantDigits(digits);
    return true;
}

bool GReportTable::SetCellJustify(quint64 row, quint64 column, int justify)
{
    GReportTableCell* cell = nullptr;
    if (!GetCellOptimized(row, column, cell))
        return false;
    cell->SetJustify(justify);
    return true;
}

// Worked out from the cells on every call. A cell in column 2 with span 3 makes 5 columns; a span
// below 1 counts as 1, and an empty table gives 0 by 0.
void GReportTable::GetSize(quint64& rows, quint64& columns) const
{
    rows = columns = 0;
    for (const CObject* object : m_cells) {
        const auto* cell = static_cast<const GReportTableCell*>(object);
        rows = std::max(rows, cell->GetRow() + 1);
        columns = std::max(columns, cell->GetColumn() + quint64(std::max(cell->GetSpan(), 1)));
    }
}

void GReportTable::RemoveColumn(quint64 column)
{
    for (quint64 i = 0; i < m_cells.GetSize();) {
        GReportTableCell& cell = m_cells.Get(i);
        if (cell.GetColumn() == column) {
            // The index stays put, because the next cell has just moved into this position.
            m_cells.DeleteAndRemoveAt(i);
            continue;
        }
        // Cells to the right close the gap: when column 3 goes, column 4 becomes 3. Spans that
        // reach across the removed column keep their length.
        if (cell.GetColumn() > column)
            cell.SetIndices(cell.GetRow(), cell.GetColumn() - 1);
        ++i;
    }
    // The removed cells may have been the ones out of order, so the binary search can become
    // usable again.
    NoteOrder();
}

void GReportTable::Append(const GReportTable& other)
{
    quint64 rows = 0;
    quint64 columns = 0;
    // The offset is measured before the first cell is added; with 3 rows here, row 0 of the other
    // table becomes row 3. Only cells are taken over, so those without digits of their own now
    // follow this table's precision.
    GetSize(rows, columns);
    for (const CObject* object : other.m_cells) {
        const auto* cell = static_cast<const GReportTableCell*>(object);
        GReportTableCell& copy = AddCell(cell->GetRow() + rows, cell->GetColumn());
        copy = *cell;
        // The assignment has just overwritten the place with the one from the source table, so it
        // is set again.
        copy.SetIndices(cell->GetRow() + rows, cell->GetColumn());
    }
}

QString GReportTable::GetValueText(quint64 row, quint64 column, int& span, bool& outOfTol) const
{
    span = 1;
    outOfTol = false;
    GReportTableCell* cell = nullptr;
    if (!GetCellOptimized(row, column, cell))
        return QString();
    return cell->GetValueText(*this, span, outOfTol);
}

void GReportTable::GetHTMLCellData(quint64 row, quint64 column, CStringArray& fragments, int& span) const
{
    // The fragments are emptied even when there is no cell, but the span is then left as the
    // caller had it.
    fragments.RemoveAll();
    GReportTableCell* cell = nullptr;
    if (!GetCellOptimized(row, column, cell))
        return;
    cell->GetHTMLCellData(*this, fragments);
    span = cell->GetSpan();
}

void GReportTable::AddHeaderMarker(quint32 row)
{
    if (!IsHeaderRow(row))
        m_headerMarkers.Add(row);
}

bool GReportTable::IsHeaderRow(quint32 row) const
{
    const auto& markers = m_headerMarkers.values();
    return std::find(markers.begin(), markers.end(), row) != markers.end();
}

// Only markers strictly below the row count. With markers 0, 1, 5 and 6, row 9 gives 5 to 6 and
// row 6 gives 5 to 5. When the result is 0, first and last are not set.
int GReportTable::FindClosestHeaderBlock(quint32 row, quint32& first, quint32& last) const
{
    bool found = false;
    for (DWORD marker : m_headerMarkers.values())
        if (marker < row && (!found || marker > last)) {
            last = marker;
            found = true;
        }
    if (!found)
        return 0;
    first = last;
    // The test for 0 comes first because the unsigned row would wrap around at first - 1.
    while (first > 0 && IsHeaderRow(first - 1))
        --first;
    return 1;
}

void GReportTable::ExportCSV(TextFileContainer& file) const
{
    quint64 rows = 0;
    quint64 columns = 0;
    GetSize(rows, columns);
    // A title alone is still written; only a table with neither cells nor title leaves the file
    // untouched.
    if (rows == 0 && m_title.isEmpty())
        return;
    file.AddLine(QString());
    file.AddLine(m_title);
    file.AddLine(QString());
    for (quint64 row = 0; row < rows; ++row) {
        CStringArray items;
        bool any = false;
        for (quint64 column = 0; column < columns; ++column) {
            GReportTableCell* cell = nullptr;
            if (!GetCellOptimized(row, column, cell)) {
                items.Add(QString());
                continue;
            }
            any = true;
            int span = 1;
            bool outOfTol = false;
            QString text = cell->GetValueText(*this, span, outOfTol);
            // Only text cells get the apostrophe, so a negative number such as -1.5 stays a
            // number. For a span of 2 in column 1, the loop below adds one empty item and moves on
            // to column 3, passing over a cell stored in column 2.
            items.Add(cell->GetType() == GReportTableCell::Text ? CsvSafeText(text) : text);
            // The columns a span covers stay as empty items, so the next value keeps its column.
            for (int covered = 1; covered < span && column + 1 < columns; ++covered, ++column)
                items.Add(QString());
        }
        // A row without a single cell gives no line, so line positions in the file can fall behind
        // the row numbers.
        if (!any)
            continue;
        QString line;
        StringHelper::SetCSVItemsIntoRow(items, line);
        file.AddLine(line);
    }
}

void GReportTable::Serialize(CArchive& ar)
{
    // The base's version byte comes first in the stream, before the table's own version.
    GReportObject::Serialize(ar);
    QorArchiveHelper helper(ar);
    if (ar.IsStoring()) {
        helper << kTableVersion << m_maxRows << m_headerRows << m_precision << m_widthPercent << m_title << m_truncated
               << m_neverOptimized;
        m_headerMarkers.Serialize(ar);
        helper << m_autoTruncate;
        m_cells.SerializeObArray(ar);
        return;
    }
    BYTE version = 0;
    helper >> version >> m_maxRows >> m_headerRows >> m_precision >> m_widthPercent >> m_title >> m_truncated
        >> m_neverOptimized;
    if (version >= 1)
        m_headerMarkers.Serialize(ar);
    if (version >= 2)
        helper >> m_autoTruncate;
    m_cells.SerializeObArray(ar);
    // The order flag is not stored, so it has to be worked out from the loaded cells before the
    // first look-up.
    NoteOrder();
}
