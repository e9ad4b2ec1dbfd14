#pragma once
// Calls the program's handlers from the event loop. An exception must never reach Qt's loop (that is undefined
// behaviour): whatever a handler throws is logged with what was being done, and that piece of work is dropped so
// that the link keeps serving.
#include "qorcore/link/LinkLog.h"

#include "platform/Exceptions.h"

#include <exception>

// Runs the handler; false when it threw.
template <class F>
bool CallHandler(const char* what, F&& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const CException& e) {
        QString text;
        if (!e.GetErrorMessage(text) || text.isEmpty())
            text = QString::fromLatin1(e.ClassName());
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped:" << text;
    } catch (const std::exception& e) {
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped:" << e.what();
    } catch (...) {
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped: an unknown exception";
    }
    return false;
}
