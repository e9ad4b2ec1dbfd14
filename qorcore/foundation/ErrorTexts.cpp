/*
 * Turns the calling thread's errno or an exception into one readable line, with fixed wording
 * where no text is available.
 */
#include "qorcore/foundation/ErrorTexts.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/QorFormat.h"

#include <cerrno>
#include <cstring>

QString GetLastErrorString()
{
    // Taken first, because later library calls may overwrite errno. In an English locale, code 2
    // gives "No such file or directory (2)".
    const int code = errno;
    if (code == 0)
        return QString();
    char buffer[256];
    const char* message = strerror_r(code, buffer, sizeof buffer);
    if (!message || !*message || std::strncmp(message, "Unknown error", 13) == 0)
        return QorFormat(QStringLiteral("unknown error (%d)"), code);
    return QorFormat(QStringLiteral("%s (%d)"), QString::fromLocal8Bit(message).trimmed(), code);
}

QString GetMFCExceptionString(const CException& exception)
{
    QString message;
    if (!exception.GetErrorMessage(message) || message.isEmpty())
        message = QStringLiteral("unknown exception");
    return QorFormat(QStringLiteral("%s, class=%s"), message, exception.ClassName());
}
