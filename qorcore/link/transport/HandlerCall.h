#pragma once
// Calls the program's handlers from the event loop. An exception must never reach Qt's loop (that is undefined
// behaviour): whatever a handler throws is logged with what was being done, and that piece of work is dropped so
// that the link keeps serving.
#include "qorcore/link/transport/LinkLog.h"

#include "platform/Exceptions.h"
#include "qorcore/foundation/RepeatedLines.h"

#include <exception>

// Runs the handler; false when it threw. With lines, the failure's line is written only when they admit it: a
// handler called for each object of a batch would otherwise write a line for each.
template <class F>
bool CallHandler(const char* what, F&& handler, RepeatedLines* lines = nullptr) noexcept
{
    try {
        handler();
        return true;
    } catch (const CException& e) {
        if (lines && !lines->Admit())
            return false;
        QString text;
        if (!e.GetErrorMessage(text) || text.isEmpty())
            text = QString::fromLatin1(e.ClassName());
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped:" << text;
    } catch (const std::exception& e) {
        if (lines && !lines->Admit())
            return false;
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped:" << e.what();
    } catch (...) {
        if (lines && !lines->Admit())
            return false;
        qCWarning(lcQorLink).noquote() << what << "failed and was dropped: an unknown exception";
    }
    return false;
}
