// The older binary workbook format (.xls), read with libfreexl in a child process.
#include "qorcore/graphics/ExcelWorkbookReader.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/graphics/ExcelReaderDetail.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Excel {

namespace {

using namespace ReaderDetail;

// The open handle of the binary format's reader, closed on every way out.
class XlsHandle
{
public:
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void** Out() { return &m_handle; }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// The binary format's library is not safe on malformed files: it over-reads its own buffers. It therefore runs in
// a child process of its own, which sends what it read through a pipe as records; whatever the library does
// there, this process gets the values or a refusal. The records, in the machine's own byte order:
//   'S' length name          a sheet, its name in UTF-8
//   'N' row column number    a number (row and column from 0)
//   'T' row column length text
//   'E' code detail          the file was refused; ends the stream
enum XlsRefusal : qint32 { kXlsUnreadable = 1, kXlsPassword = 2, kXlsTooLarge = 3, kXlsNoSheets = 4 };
constexpr int kXlsChildQuietMs = 60000;

class RecordWriter
{
public:
    explicit RecordWriter(int fd) : m_fd(fd) {}
    template <typename T>
    void Put(const T& value)
    {
        PutBytes(&value, sizeof value);
    }
    void PutBytes(const void* data, std::size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(m_fd, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                ::_exit(2);
            bytes += written;
            size -= std::size_t(written);
        }
    }

private:
    int m_fd;
};

// Runs in the child: no Qt, no exceptions, and it ends with _exit so nothing of the parent's is torn down twice.
[[noreturn]] void ReadXlsInChild(const char* path, int fd, const WorkbookReadLimits& limits)
{
    RecordWriter out(fd);
    auto refuse = [&](qint32 code, qint32 detail) {
        out.Put('E');
        out.Put(code);
        out.Put(detail);
        ::_exit(0);
    };
    XlsHandle handle;
    const int opened = freexl_open(path, handle.Out());
    if (opened != FREEXL_OK)
        refuse(opened == FREEXL_INSUFFICIENT_MEMORY ? kXlsTooLarge : kXlsUnreadable, opened);
    unsigned int password = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED)
        refuse(kXlsPassword, 0);
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        refuse(kXlsUnreadable, 0);
    if (sheetCount > unsigned(limits.sheets) || sheetCount > 0xFFFF)
        refuse(kXlsTooLarge, 0);
    if (sheetCount == 0)
        refuse(kXlsNoSheets, 0);
    qint64 cells = 0;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle.Get(), (unsigned short)s, &name) != FREEXL_OK || !name
            || freexl_select_active_worksheet(handle.Get(), (unsigned short)s) != FREEXL_OK
            || freexl_worksheet_dimensions(handle.Get(), &rows, &columns) != FREEXL_OK)
            refuse(kXlsUnreadable, 0);
        out.Put('S');
        out.Put(quint32(std::strlen(name)));
        out.PutBytes(name, std::strlen(name));
        for (unsigned int r = 0; r < rows && r < unsigned(kMaxRow); ++r) {
            for (unsigned short c = 0; c < columns && c < kMaxColumn; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle.Get(), r, c, &cell) != FREEXL_OK)
                    refuse(kXlsUnreadable, 0);
                const bool number = cell.type == FREEXL_CELL_INT || cell.type == FREEXL_CELL_DOUBLE;
                const bool text =
                    (cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT || cell.type == FREEXL_CELL_DATE
                     || cell.type == FREEXL_CELL_DATETIME || cell.type == FREEXL_CELL_TIME)
                    && cell.value.text_value;
                if (!number && !text)
                    continue;
                if (++cells > limits.cells)
                    refuse(kXlsTooLarge, 0);
                out.Put(number ? 'N' : 'T');
                out.Put(quint32(r));
                out.Put(quint16(c));
                if (number) {
                    out.Put(cell.type == FREEXL_CELL_INT ? double(cell.value.int_value) : cell.value.double_value);
                } else {
                    const std::size_t length = std::strlen(cell.value.text_value);
                    out.Put(quint32(length));
                    out.PutBytes(cell.value.text_value, length);
                }
            }
        }
    }
    ::_exit(0);
}

// Reads the child's records, checked as any outside bytes are.
class RecordReader
{
public:
    explicit RecordReader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool AtEnd() const { return m_at >= m_bytes.size(); }
    template <typename T>
    bool Get(T& value)
    {
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        m_at += qsizetype(sizeof value);
        return true;
    }
    bool GetText(QString& text)
    {
        quint32 length = 0;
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

std::unique_ptr<Sheets> XlsFromRecords(const QByteArray& stream, QString& message, const WorkbookReadLimits& limits)
{
    auto book = std::make_unique<Sheets>(Sheets::NoSheets{});
    std::set<QString> seen;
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
        if (kind == 'E') {
            qint32 code = 0;
            qint32 detail = 0;
            in.Get(code);
            in.Get(detail);
            if (code == kXlsPassword)
                message = QorLang[QStringLiteral("the workbook is protected by a password")];
            else if (code == kXlsTooLarge)
                message = TooLarge();
            else if (code == kXlsNoSheets)
                message = Damaged(QorLang[QStringLiteral("the workbook has no sheet")]);
            else
                message = Damaged(
                    QorFormat(QorLang[QStringLiteral("not a readable binary workbook (code %d)")], int(detail)));
            return nullptr;
        }
        if (kind == 'S') {
            QString name;
            if (!in.GetText(name)) {
                message = unreadable;
                return nullptr;
            }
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
        bool ok = sheet && in.Get(row) && in.Get(column) && row < quint32(kMaxRow) && column < kMaxColumn;
        if (ok && kind == 'N') {
            double number = 0;
            ok = in.Get(number);
            value = number;
        } else if (ok && kind == 'T') {
            QString text;
            ok = in.GetText(text);
            value = text;
        } else {
            ok = false;
        }
        if (!ok) {
            message = unreadable;
            return nullptr;
        }
        if (++cells > limits.cells) {
            message = TooLarge();
            return nullptr;
        }
        sheet->cells[{ int(row) + 1, int(column) + 1 }].value = std::move(value);
    }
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
    if (QFileInfo(path).size() > limits.fileBytes) {
        message = TooLarge();
        return nullptr;
    }
    const QByteArray encoded = QFile::encodeName(path);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        message = QorFormat(QorLang[QStringLiteral("unable to read %s")], path);
        return nullptr;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        message = QorFormat(QorLang[QStringLiteral("unable to read %s")], path);
        return nullptr;
    }
    if (child == 0) {
        ::close(fds[0]);
        ReadXlsInChild(encoded.constData(), fds[1], limits);
    }
    ::close(fds[1]);

    QByteArray stream;
    bool stalled = false;
    bool overflow = false;
    for (;;) {
        pollfd ready{ fds[0], POLLIN, 0 };
        const int polled = ::poll(&ready, 1, kXlsChildQuietMs);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            stalled = true;
            break;
        }
        char chunk[64 * 1024];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        stream.append(chunk, qsizetype(got));
        if (stream.size() > limits.unpackedBytes) {
            overflow = true;
            break;
        }
    }
    ::close(fds[0]);
    if (stalled || overflow)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (overflow) {
        message = TooLarge();
        return nullptr;
    }
    if (stalled || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        message = Damaged(QorLang[QStringLiteral("the binary workbook could not be read")]);
        return nullptr;
    }
    return XlsFromRecords(stream, message, limits);
}

} // namespace Excel
