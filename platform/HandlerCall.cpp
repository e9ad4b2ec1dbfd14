/*
 * Turns a caught exception into text and sends the resulting line to a program's own writer or,
 * when none is set, to a Qt logging category.
 */
#include "platform/HandlerCall.h"

#include "platform/Exceptions.h"

#include <exception>

Q_LOGGING_CATEGORY(lcQorEventLoop, "qor.eventloop")

void HandlerFailureLog::Write(QAnyStringView what, const QString& reason) const noexcept
{
    try {
        const QString line = what.toString() + QStringLiteral(" failed and was dropped: ") + reason;
        if (m_writer) {
            m_writer(line);
            return;
        }
        if (!m_category)
            return;
        const QLoggingCategory& category = m_category();
        // QMessageLogger's streams do not check the category themselves, so a disabled level has
        // to be stopped here.
        if (!category.isEnabled(m_level))
            return;
        QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
        switch (m_level) {
        case QtDebugMsg: logger.debug().noquote() << line; break;
        case QtInfoMsg: logger.info().noquote() << line; break;
        case QtWarningMsg: logger.warning().noquote() << line; break;
        case QtCriticalMsg:
        case QtFatalMsg: // a dropped piece of work never ends the program
            logger.critical().noquote() << line;
            break;
        }
    } catch (...) {
        // The caller is already handling a failure; there is nothing left to tell it.
    }
}

QString HandlerFailureLog::CurrentReason()
{
    // A bare throw with no exception being handled would call std::terminate.
    if (!std::current_exception())
        return QStringLiteral("an unknown exception");
    try {
        // Rethrowing lets the handlers below sort the exception by type. CException must come
        // first because it is a std::exception too.
        throw;
    } catch (const CException& e) {
        QString text;
        if (!e.GetErrorMessage(text) || text.isEmpty())
            text = QString::fromLatin1(e.ClassName());
        return text;
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an unknown exception");
    }
}
