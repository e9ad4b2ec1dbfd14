// qorxlsread: reads one .xls workbook with libfreexl and writes what it read to its standard output as the record
// stream of qorcore/graphics/XlsRecordStream.h. The workbook reader starts it for each file, because the library is
// not safe on malformed files (it over-reads its own buffers): whatever the library does here, the program that
// asked gets the values or a refusal. A program of its own, started afresh, shares nothing with the threads of the
// program that asked.
//
//   qorxlsread <most sheets> <most cells> <path>
#include "qorcore/graphics/ExcelSheetBounds.h"
#include "qorcore/graphics/XlsRecordStream.h"

#include <freexl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

namespace Stream = Excel::XlsRecordStream;

// The open handle of the library, closed on every way out.
class XlsHandle
{
public:
    XlsHandle() = default;
    ~XlsHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    const void** Out() { return &m_handle; }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// Writes whole records to the standard output; false once a write failed (the reader went away).
class RecordWriter
{
public:
    template <typename T>
    bool Put(const T& value)
    {
        return PutBytes(&value, sizeof value);
    }
    bool PutBytes(const void* data, std::size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            size -= std::size_t(written);
        }
        return true;
    }
    bool PutText(const char* text)
    {
        const std::size_t length = std::strlen(text);
        return Put(std::uint32_t(length)) && PutBytes(text, length);
    }
};

// A whole number from 0 to `most`, or -1.
long long Count(const char* text, long long most)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > most)
        return -1;
    return value;
}

constexpr int kWritten = 0;   // the stream is whole
constexpr int kUsage = 64;    // a command line of another form
constexpr int kCutShort = 74; // the reader stopped reading

// Reads the workbook into the stream; the result is the program's exit code.
int ReadWorkbook(const char* path, unsigned long long mostSheets, long long mostCells)
{
    RecordWriter out;
    auto refuse = [&](std::int32_t code, std::int32_t detail) {
        return out.Put(Stream::kRefusal) && out.Put(code) && out.Put(detail) ? kWritten : kCutShort;
    };
    XlsHandle handle;
    const int opened = freexl_open(path, handle.Out());
    if (opened != FREEXL_OK)
        return refuse(opened == FREEXL_INSUFFICIENT_MEMORY ? Stream::kTooLarge : Stream::kUnreadable, opened);
    unsigned int password = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK
        && password == FREEXL_BIFF_OBFUSCATED)
        return refuse(Stream::kPassword, 0);
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        return refuse(Stream::kUnreadable, 0);
    if (sheetCount > mostSheets || sheetCount > 0xFFFF)
        return refuse(Stream::kTooLarge, 0);
    if (sheetCount == 0)
        return refuse(Stream::kNoSheets, 0);
    long long cells = 0;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char* name = nullptr;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_get_worksheet_name(handle.Get(), (unsigned short)s, &name) != FREEXL_OK || !name
            || freexl_select_active_worksheet(handle.Get(), (unsigned short)s) != FREEXL_OK
            || freexl_worksheet_dimensions(handle.Get(), &rows, &columns) != FREEXL_OK)
            return refuse(Stream::kUnreadable, 0);
        if (!out.Put(Stream::kSheet) || !out.PutText(name))
            return kCutShort;
        for (unsigned int r = 0; r < rows && r < unsigned(Excel::kMaxRow); ++r) {
            for (unsigned short c = 0; c < columns && c < Excel::kMaxColumn; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle.Get(), r, c, &cell) != FREEXL_OK)
                    return refuse(Stream::kUnreadable, 0);
                const bool number = cell.type == FREEXL_CELL_INT || cell.type == FREEXL_CELL_DOUBLE;
                const bool text =
                    (cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT || cell.type == FREEXL_CELL_DATE
                     || cell.type == FREEXL_CELL_DATETIME || cell.type == FREEXL_CELL_TIME)
                    && cell.value.text_value;
                if (!number && !text)
                    continue;
                if (++cells > mostCells)
                    return refuse(Stream::kTooLarge, 0);
                bool written = out.Put(number ? Stream::kNumber : Stream::kText) && out.Put(std::uint32_t(r))
                               && out.Put(std::uint16_t(c));
                if (number)
                    written = written
                              && out.Put(cell.type == FREEXL_CELL_INT ? double(cell.value.int_value)
                                                                      : cell.value.double_value);
                else
                    written = written && out.PutText(cell.value.text_value);
                if (!written)
                    return kCutShort;
            }
        }
    }
    return kWritten;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != Stream::kArgumentCount) {
        std::fprintf(stderr, "usage: %s <most sheets> <most cells> <path>\n", Stream::kHelperName);
        return kUsage;
    }
    const long long sheets = Count(argv[1], 0xFFFF);
    const long long cells = Count(argv[2], 1LL << 40);
    if (sheets < 0 || cells < 0 || argv[3][0] == '\0') {
        std::fprintf(stderr, "%s: the limits are whole numbers and the path is not empty\n", Stream::kHelperName);
        return kUsage;
    }
    return ReadWorkbook(argv[3], (unsigned long long)sheets, cells);
}
