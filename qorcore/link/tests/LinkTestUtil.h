#pragma once
// Helpers of the link tests: byte fixtures written out by hand, and waits on the event loop with a deadline.
#include "qorcore/link/LinkSettings.h"

#include <QByteArray>
#include <QHostAddress>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>
#include <functional>

namespace linktest {

// "02 00 ff ff" -> bytes.
inline QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The class-tag name bytes, as ASCII.
inline QByteArray ascii(const char* text)
{
    return QByteArray(text);
}

// A string in the Unicode string form with a one-byte length (below 255 characters).
inline QByteArray ustr(const QString& text)
{
    QByteArray out = hex("ff fe ff");
    out.append(char(text.size()));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Link settings for tests: loopback only, short connect time-out.
inline LinkSettings loopbackSettings()
{
    LinkSettings s;
    s.bindAddress = QHostAddress(QHostAddress::LocalHost);
    s.connectTimeoutMs = 2000;
    return s;
}

} // namespace linktest
