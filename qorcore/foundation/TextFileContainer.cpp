/*
 * Holds a text file as a list of lines with a reading position and a list of error messages. Load,
 * save and append go either to the installed safe-mode route or to the matching Direct method, as
 * UseSafeMode decides at each call. The Direct methods report a file that won't open by a message
 * and false, but throw when reading or writing fails later. Text is Latin-1, one byte per
 * character, and lines are written with CR LF.
 */
#include "qorcore/foundation/TextFileContainer.h"

#include "platform/CArchive.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <unistd.h>

IMPLEMENT_SERIAL(TextFileContainer, CObject, 0)

namespace {

// One route shared by all containers. Nothing here deletes it, so whoever installs it keeps
// ownership; SetSafeModeRoute returns the previous one so that it can be put back.
std::atomic<TextFileSafeModeRoute*> g_safeModeRoute{nullptr};

[[noreturn]] void ThrowWriteError(const QString& path)
{
    // Taken before anything else runs, since later calls may overwrite errno.
    const int code = errno;
    AfxThrowFileException(code == ENOSPC ? CFileException::diskFull : CFileException::hardIO, code, path);
}

}  // namespace

TextFileSafeModeRoute* TextFileContainer::SetSafeModeRoute(TextFileSafeModeRoute* route)
{
    return g_safeModeRoute.exchange(route);
}

TextFileContainer::TextFileContainer() : m_errors(std::make_unique<ErrorStack>()) {}

// The error stack must exist before the assignment, which copies through the pointer.
TextFileContainer::TextFileContainer(const TextFileContainer& other)
    : CObject(other), m_errors(std::make_unique<ErrorStack>())
{
    *this = other;
}

TextFileContainer& TextFileContainer::operator=(const TextFileContainer& other)
{
    if (this != &other) {
        m_lines.Copy(other.m_lines);
        m_currentLine = other.m_currentLine;
        *m_errors = *other.m_errors;
    }
    return *this;
}

TextFileContainer::~TextFileContainer() = default;

bool TextFileContainer::operator==(const TextFileContainer& other) const
{
    // Only the text counts; reading position and errors are ignored.
    return m_lines == other.m_lines;
}

bool TextFileContainer::UseSafeMode() const
{
    TextFileSafeModeRoute* route = g_safeModeRoute.load();
    return route && !m_safeModeOff && route->IsSessionOpen();
}

bool TextFileContainer::LoadFromFile(const QString& path)
{
    // Cleared before either path is chosen, so a failed open leaves no lines and only the new
    // error.
    Clear();
    if (UseSafeMode())
        return g_safeModeRoute.load()->Load(*this, path);
    return LoadFromFileDirect(path);
}

// Adds to the lines already held; LoadFromFile does the clearing.
bool TextFileContainer::LoadFromFileDirect(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errors->Add(QorFormat(QStringLiteral("Unable to open file: %s"), path));
        return false;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError)
        AfxThrowFileException(CFileException::hardIO, errno, path);
    qsizetype start = 0;
    // For "a\r\nb" the first pass finds the line feed at 2, stops at 1 and adds "a"; the second
    // starts at 3, finds none and adds "b". A closing line feed adds no extra empty line, and an
    // empty file gives no lines.
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = all.size();
        qsizetype stop = end;
        // A carriage return is dropped only before a line feed; one at the very end of the file
        // stays in the text.
        if (!last && stop > start && all[stop - 1] == '\r')
            --stop;
        m_lines.Add(QString::fromLatin1(all.constData() + start, stop - start));
        start = end + 1;
    }
    m_currentLine = 0;
    return true;
}

QByteArray TextFileContainer::Encoded() const
{
    QByteArray bytes;
    for (const QString& line : m_lines.values()) {
        for (QChar c : line) {
            // Such a character has no Latin-1 byte, so the whole encoding is refused rather than
            // the character altered.
            if (c.unicode() > 0xFF)
                AfxThrowFileException(CFileException::genericException, EILSEQ);
            bytes.append(char(c.unicode()));
        }
        bytes.append("\r\n", 2);
    }
    return bytes;
}

bool TextFileContainer::SaveToFile(const QString& path, int flush)
{
    if (UseSafeMode())
        return g_safeModeRoute.load()->Save(*this, path, flush);
    return SaveToFileDirect(path, flush);
}

bool TextFileContainer::SaveToFileDirect(const QString& path, int flush)
{
    // The whole text is encoded before the file is touched, and the file is replaced only once the new content
    // is complete, so a failure never leaves half a file in place of the old one.
    const QByteArray bytes = Encoded();
    QSaveFile file(path);
    // Where no temporary file can be made beside the target (a folder we may not write to), the file is written
    // in place, as a plain save would.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errors->Add(QorFormat(QStringLiteral("Unable to open file: %s"), path));
        return false;
    }
    if (file.write(bytes) != bytes.size())
        ThrowWriteError(path);
    if (flush)
        file.flush();
    // The temporary file takes the target's place only here; leaving earlier by an exception
    // discards it.
    if (!file.commit())
        ThrowWriteError(path);
    return true;
}

bool TextFileContainer::AppendToFile(const QString& path)
{
    if (UseSafeMode())
        return g_safeModeRoute.load()->Append(*this, path);
    return AppendToFileDirect(path);
}

bool TextFileContainer::AppendToFileDirect(const QString& path)
{
    // Encoded before opening, so an unencodable character leaves the file untouched.
    const QByteArray bytes = Encoded();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_errors->Add(QorFormat(QStringLiteral("Unable to open file: %s"), path));
        return false;
    }
    if (file.write(bytes) != bytes.size())
        ThrowWriteError(path);
    // Written bytes may still sit in the buffer, and an error on closing would go unnoticed.
    if (!file.flush())
        ThrowWriteError(path);
    return true;
}

void TextFileContainer::AddLine(const QString& line)
{
    m_lines.Add(line);
}

void TextFileContainer::InsertFormatted(qint64 index, const QString& line)
{
    // An index equal to the line count is allowed and appends.
    if (index < 0 || index > m_lines.GetSize())
        AfxThrowInvalidArgException();
    m_lines.InsertAt(index, line);
}

void TextFileContainer::AddBlankLine()
{
    m_lines.Add(QString());
}

void TextFileContainer::AddLines(const CStringArray& lines)
{
    m_lines.Append(lines);
}

void TextFileContainer::Set(const CStringArray& lines)
{
    Clear();
    AddLines(lines);
}

void TextFileContainer::Get(CStringArray& lines) const
{
    lines.Copy(m_lines);
}

void TextFileContainer::Clear()
{
    m_lines.RemoveAll();
    m_currentLine = 0;
    m_errors->Reset();
}

qint64 TextFileContainer::GetLineCount() const
{
    return m_lines.GetSize();
}

void TextFileContainer::SeekToBegin()
{
    m_currentLine = 0;
}

bool TextFileContainer::IsCurrentLineValid() const
{
    // With no lines the last index is -1, so position 0 is invalid.
    return m_currentLine >= 0 && m_currentLine <= m_lines.GetSize() - 1;
}

int TextFileContainer::GetCurrentLineIndex() const
{
    return m_currentLine;
}

bool TextFileContainer::PreviewNextLine(QString& line) const
{
    if (!IsCurrentLineValid())
        return false;
    line = m_lines[m_currentLine];
    return true;
}

bool TextFileContainer::GetNextLine(QString& line)
{
    if (!PreviewNextLine(line))
        return false;
    // After the last line the position equals the line count, which makes the next call return
    // false.
    ++m_currentLine;
    return true;
}

bool TextFileContainer::IncrementCurrentLine(int step)
{
    // Widened so that a large step cannot overflow. Unlike GetNextLine, this never moves past the
    // last line: with 3 lines at position 2, a step of 1 fails and the position stays.
    const qint64 target = qint64(m_currentLine) + step;
    if (target < 0 || target > m_lines.GetSize() - 1)
        return false;
    m_currentLine = int(target);
    return true;
}

bool TextFileContainer::ReplaceLine(int index, const QString& text)
{
    // A null string is refused, while an empty non-null one blanks the line.
    if (text.isNull() || index < 0 || index > m_lines.GetSize() - 1)
        return false;
    m_lines.SetAt(index, text);
    return true;
}

bool TextFileContainer::ReplaceCurrentLine(const QString& text)
{
    return ReplaceLine(m_currentLine, text);
}

bool TextFileContainer::GetLineRelativeToLast(qint64 k, QString& line) const
{
    // k counts back from the end: with 5 lines, 0 gives index 4 and 1 gives index 3. A negative k
    // lands beyond the end and fails.
    const qint64 index = m_lines.GetSize() - 1 - k;
    if (index < 0 || index > m_lines.GetSize() - 1)
        return false;
    line = m_lines[index];
    return true;
}

void TextFileContainer::MarkError(const QString& text)
{
    m_errors->Add(QorFormat(QStringLiteral("Line %d: %s"), m_currentLine, text));
}

bool TextFileContainer::GetResults(CStringArray& messages) const
{
    if (m_errors->IsEmpty())
        return false;
    CStringArray mine;
    m_errors->GetErrorStack(mine);
    // Appended, so messages the caller has already gathered are kept.
    messages.Append(mine);
    return true;
}

void TextFileContainer::ClearResults()
{
    m_errors->Reset();
}

void TextFileContainer::PopResultsMessage(const QString& heading)
{
    m_errors->PopMessage(heading);
}

void TextFileContainer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The loading branch must read in this same order: version byte, position, lines, errors.
        ar << quint8(0) << qint32(m_currentLine);
        m_lines.Serialize(ar);
        m_errors->Serialize(ar);
    } else {
        quint8 version = 0;
        qint32 current = 0;
        ar >> version >> current;
        CStringArray lines;
        lines.Serialize(ar);
        ErrorStack errors;
        errors.Serialize(ar);
        // Only a complete read replaces the content.
        m_currentLine = current;
        m_lines.Copy(lines);
        *m_errors = errors;
    }
}
