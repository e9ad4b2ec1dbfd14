/*
 * Turns exception causes into readable texts and provides the functions that throw each kind. A
 * handler can ask for the text with GetErrorMessage, or use what(), which calls it and converts
 * the result to UTF-8.
 */
#include "platform/Exceptions.h"

const char* CException::what() const noexcept
{
    QString text;
    // An exception that offers no message is described by its class name.
    if (!GetErrorMessage(text))
        text = QString::fromLatin1(ClassName());
    // The bytes are kept in a member because the caller gets a bare pointer to them; it holds
    // until the next what() call or the end of the exception.
    m_what = text.toUtf8();
    return m_what.constData();
}

bool CArchiveException::GetErrorMessage(QString& text) const
{
    // Indexed directly by the cause value, so the order must follow the enumerators from none to
    // bufferFull.
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while reading %1.",
        "Tried to write to an archive opened for loading.",
        "An unexpected end of file was encountered while reading %1.",
        "Tried to read from an archive opened for storing.",
        "Found invalid data while reading %1.",
        "Found an unexpected object while reading %1.",
        "Found an object with an unexpected schema while reading %1.",
        "The archive buffer is full.",
    };
    // A value outside the enumerators gets the generic text instead of reading beyond the table.
    const int index = (m_cause >= none && m_cause <= bufferFull) ? int(m_cause) : int(genericException);
    QString t = QString::fromLatin1(texts[index]);
    // Some texts have no place for a file name, and QString::arg warns when it finds no marker to
    // replace.
    if (t.contains(QLatin1String("%1")))
        t = t.arg(m_fileName.isEmpty() ? QStringLiteral("an unnamed file") : m_fileName);
    text = t;
    return true;
}

bool CFileException::GetErrorMessage(QString& text) const
{
    // The same scheme as for archives: entry n belongs to cause n, from none to endOfFile, so a
    // new cause needs its text at the matching place.
    static const char* const texts[] = {
        "No error occurred.", "An unexpected error occurred while accessing %1.", "%1 was not found.",
        "%1 contains an invalid path.", "%1 could not be opened because there are too many open files.",
        "Access to %1 was denied.", "An invalid file handle was associated with %1.",
        "%1 could not be removed because it is the current directory.",
        "%1 could not be created because the directory is full.", "Seek failed on %1.",
        "A hardware I/O error was reported while accessing %1.", "A sharing violation occurred while accessing %1.",
        "A locking violation occurred while accessing %1.", "Disk full while accessing %1.",
        "An attempt was made to access %1 past its end.",
    };
    const int index = (m_cause >= none && m_cause <= endOfFile) ? int(m_cause) : int(genericException);
    QString t = QString::fromLatin1(texts[index]);
    if (t.contains(QLatin1String("%1")))
        t = t.arg(m_fileName.isEmpty() ? QStringLiteral("an unnamed file") : m_fileName);
    text = t;
    return true;
}

bool CMemoryException::GetErrorMessage(QString& text) const
{
    text = QStringLiteral("Out of memory.");
    return true;
}

bool CInvalidArgException::GetErrorMessage(QString& text) const
{
    text = QStringLiteral("Invalid argument.");
    return true;
}

void AfxThrowArchiveException(CArchiveException::Cause cause, const QString& fileName)
{
    throw CArchiveException(cause, fileName);
}

void AfxThrowFileException(CFileException::Cause cause, int osError, const QString& fileName)
{
    // The constructor takes the file name before the system error, the reverse of this function's
    // parameters.
    throw CFileException(cause, fileName, osError);
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

void AfxThrowMemoryException()
{
    // Also reached without real memory shortage: CMemFile raises it when a fixed buffer would have
    // to grow.
    throw CMemoryException();
}
