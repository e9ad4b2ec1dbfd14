// The older binary workbook format (.xls): read by a helper program with libfreexl (XlsReaderProcess), whose
// record stream is checked here as any outside bytes are.
#include "qorcore/graphics/ExcelWorkbookReader.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/ExcelReaderDetail.h"
#include "qorcore/graphics/XlsReaderProcess.h"
#include "qorcore/graphics/XlsRecordStream.h"

#include <QFileInfo>

#include <cstring>
#include <set>

namespace Excel {

namespace {

using namespace ReaderDetail;

// Reads the helper's records, checked as any outside bytes are.
class RecordReader
{
public:
    // Only a reference to the bytes is kept, so the array must outlive the reader.
    explicit RecordReader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_at >= m_bytes.size(); }
    template <typename T>
    bool Get(T& value)
    {
        // Comparing with what is left, instead of adding to the position, cannot overflow. A
        // failed read changes neither the value nor the position.
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return false;
        // The fields lie back to back without padding, so a value may start at an unaligned
        // address; copying its bytes is valid where a cast pointer would not be.
        std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        m_at += qsizetype(sizeof value);
        return true;
    }
    bool GetText(QString& text)
    {
        quint32 length = 0;
        // The length counts UTF-8 bytes, not characters. Both sides are compared in 64 bits, so a
        // huge length cannot turn negative and pass. After a failure the position may already be
        // past the length, so the caller has to give up the stream.
        if (!Get(length) || qint64(m_bytes.size() - m_at) < qint64(length))
            return false;
        text = QString::fromUtf8(m_bytes.constData() + m_at, qsizetype(length));
        m_at += qsizetype(length);
        return true;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

// Each pass of the loop takes one record: a kind byte, then the fields of that kind. A sheet
// record chooses the sheet that the cell records after it fill. Any failure returns null and drops
// the partly built book, so a caller never gets half a workbook.
std::unique_ptr<Sheets> XlsFromRecords(const QByteArray& stream, QString& message, const WorkbookReadLimits& limits)
{
    auto book = std::make_unique<Sheets>(Sheets::NoSheets{});
    std::set<QString> seen;
    // Null until the first sheet record, which is how a cell that comes before any sheet is
    // refused.
    Sheets::Sheet* sheet = nullptr;
    qint64 cells = 0;
    RecordReader in(stream);
    const QString unreadable = Damaged(QorLang[QStringLiteral("the binary workbook could not be read")]);
    while (!in.AtEnd()) {
        char kind = 0;
        quint32 row = 0;
        quint16 column = 0;
        if (!in.Get(kind)) {
            message = unreadable;
            return nullptr;
        }
        // A refusal may follow sheets and cells already read, and still discards them. The two
        // reads go unchecked because every path here returns null; a field cut short just stays 0.
        if (kind == XlsRecordStream::kRefusal) {
            qint32 code = 0;
            qint32 detail = 0;
            in.Get(code);
            in.Get(detail);
            if (code == XlsRecordStream::kPassword)
                message = QorLang[QStringLiteral("the workbook is protected by a password")];
            else if (code == XlsRecordStream::kTooLarge)
                message = TooLarge();
            else if (code == XlsRecordStream::kNoSheets)
                message = Damaged(QorLang[QStringLiteral("the workbook has no sheet")]);
            else
                message = Damaged(
                    QorFormat(QorLang[QStringLiteral("not a readable binary workbook (code %d)")], int(detail)));
            return nullptr;
        }
        if (kind == XlsRecordStream::kSheet) {
            QString name;
            if (!in.GetText(name)) {
                message = unreadable;
                return nullptr;
            }
            // Names are compared in lower case, so "Data" followed by "DATA" counts as a repeat.
            if (name.isEmpty() || !seen.insert(name.toLower()).second) {
                message = Damaged(QorLang[QStringLiteral("sheet names are empty or repeated")]);
                return nullptr;
            }
            if (book->SheetCount() >= limits.sheets) {
                message = TooLarge();
                return nullptr;
            }
            sheet = &book->AddSheet(name);
            continue;
        }
        QVariant value;
        // The order matters: the sheet is tested first, then row and column are read as they lie
        // in the stream. Both count from 0 here, so the largest row accepted is kMaxRow - 1, which
        // becomes kMaxRow below.
        bool ok = sheet && in.Get(row) && in.Get(column) && row < quint32(kMaxRow) && column < kMaxColumn;
        if (ok && kind == XlsRecordStream::kNumber) {
            double number = 0;
            ok = in.Get(number);
            value = number;
        } else if (ok && kind == XlsRecordStream::kText) {
            QString text;
            ok = in.GetText(text);
            value = text;
        } else {
            // Reached by an unknown kind as well as by a bad position. Record lengths are not in
            // the stream, so an unknown record could not be skipped.
            ok = false;
        }
        if (!ok) {
            message = unreadable;
            return nullptr;
        }
        // This counts cell records, not distinct cells: a place sent twice counts twice, and its
        // later value replaces the earlier one.
        if (++cells > limits.cells) {
            message = TooLarge();
            return nullptr;
        }
        // The stream counts from 0 and the workbook from 1: row 0, column 2 is stored under {1,
        // 3}, the cell C1.
        sheet->cells[{ int(row) + 1, int(column) + 1 }].value = std::move(value);
    }
    // An empty stream never enters the loop and is refused here.
    if (book->SheetCount() == 0) {
        message = Damaged(QorLang[QStringLiteral("the workbook has no sheet")]);
        return nullptr;
    }
    return book;
}

} // namespace

std::unique_ptr<Sheets> WorkbookReader::ReadXls(const QString& path, QString& message, const WorkbookReadLimits& limits)
{
    message.clear();
    // The size is checked before the helper is started. A missing file has size 0 and passes, so
    // its failure comes from the run below.
    if (QFileInfo(path).size() > limits.fileBytes) {
        message = TooLarge();
        return nullptr;
    }
    QByteArray stream;
    // Records are parsed only after a whole run; every other end sets its message and falls
    // through to the null return.
    switch (XlsReaderProcess::Run(path, limits, stream)) {
    case XlsReaderProcess::End::Whole: return XlsFromRecords(stream, message, limits);
    case XlsReaderProcess::End::TooLarge: message = TooLarge(); break;
    case XlsReaderProcess::End::Failed:
        message = Damaged(QorLang[QStringLiteral("the binary workbook could not be read")]);
        break;
    case XlsReaderProcess::End::HelperMissing:
        message = QorFormat(QorLang[QStringLiteral("the reader of .xls workbooks (%s) is not installed")],
                            QString::fromLatin1(XlsRecordStream::kHelperName));
        break;
    case XlsReaderProcess::End::NotStarted:
        message = QorFormat(QorLang[QStringLiteral("unable to read %s")], path);
        break;
    }
    return nullptr;
}

} // namespace Excel
