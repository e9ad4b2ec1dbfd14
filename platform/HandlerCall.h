#pragma once
// The one guard at every place where the event loop calls into the program: sockets, posted messages, timers and
// widget slots. An exception must never reach Qt's loop (that is undefined behaviour): whatever the called code
// throws is logged as "<what> failed and was dropped: <reason>", and that piece of work is dropped so that the
// loop keeps serving.
#include <QAnyStringView>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <type_traits>
#include <utility>

// For callers that have no logging category of their own.
Q_DECLARE_LOGGING_CATEGORY(lcQorEventLoop)

// Where the line of a failure goes: a logging category (as a warning unless the caller names another level), or a
// program's own log.
class HandlerFailureLog
{
public:
    using Category = const QLoggingCategory& (*)();
    using Writer = std::function<void(const QString&)>;

    // Not explicit: a category such as lcQorLink is passed as it is.
    HandlerFailureLog(Category category, QtMsgType level = QtWarningMsg) noexcept : m_category(category), m_level(level)
    {}
    explicit HandlerFailureLog(Writer writer) noexcept : m_writer(std::move(writer)) {}

    // Writes the failure's line; a failure to write is swallowed, as the caller is already handling one.
    void Write(QAnyStringView what, const QString& reason) const noexcept;

    // What the exception being handled says: a CException's message (its class name when it has none), a
    // std::exception's what(), or "an unknown exception". Only to be called inside a catch block.
    static QString CurrentReason();

private:
    Category m_category = nullptr;
    QtMsgType m_level = QtWarningMsg;
    Writer m_writer;
};

namespace HandlerCallDetail {
struct EveryLine
{
    static bool Admit() { return true; }
};
} // namespace HandlerCallDetail

// Runs the handler; false when it threw. what names the work in the failure's line; it may be a callable that makes
// the name, so that a name built for each call costs nothing until something fails. With lines (a RepeatedLines, or
// anything with bool Admit()), the failure's line is written only when they admit it: a handler called for each
// object of a batch would otherwise write a line for each.
template <class What, class F, class Lines = HandlerCallDetail::EveryLine>
bool CallHandler(const HandlerFailureLog& log, const What& what, F&& handler, Lines* lines = nullptr) noexcept
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (...) {
        if (lines && !lines->Admit())
            return false;
        try {
            if constexpr (std::is_invocable_v<const What&>)
                log.Write(what(), HandlerFailureLog::CurrentReason());
            else
                log.Write(what, HandlerFailureLog::CurrentReason());
        } catch (...) {
            // Out of memory while describing the failure: the work is dropped all the same.
        }
    }
    return false;
}

// A slot for QObject::connect that runs a member of the receiver under the guard: a widget's signal calls into the
// libraries from the event loop as much as a socket does.
template <class Receiver, class Member>
auto GuardedSlot(Receiver* receiver, Member member, const char* what)
{
    return [receiver, member, what] { CallHandler(lcQorEventLoop, what, [&] { (receiver->*member)(); }); };
}
