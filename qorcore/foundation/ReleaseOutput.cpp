/*
 * Writes trace text to a file between Activate and DeActivate. The Out overloads format their
 * values and end in Out(QString), which drops the text while inactive and otherwise passes it to
 * Write for encoding and flushing. Each activation empties the file first.
 */
#include "qorcore/foundation/ReleaseOutput.h"

#include "platform/CTime.h"
#include "qorcore/foundation/QorError.h"
#include "qorcore/foundation/QorFormat.h"

#include <QDir>

ReleaseOutput ro;

ReleaseOutput::ReleaseOutput() : m_path(QDir::homePath() + QStringLiteral("/releaseoutput.txt")) {}

ReleaseOutput::~ReleaseOutput()
{
    DeActivate();
}

void ReleaseOutput::Activate()
{
    // An open QFile cannot be renamed or opened again, so a repeated activation closes it first.
    DeActivate();
    // Out discards text while this is 0, so it must be set before the first line is written.
    m_active = 1;
    m_file.setFileName(m_path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Out(QStringLiteral("Program Started...\n"));
    } else {
        m_active = 0;
        QorError(QorFormat(QStringLiteral("RELEASE OUTPUT: Unable to open file\n%s"), m_path));
    }
}

void ReleaseOutput::Activate(const QString& path)
{
    m_path = path;
    Activate();
}

void ReleaseOutput::DeActivate()
{
    if (m_active)
        m_file.close();
    m_active = 0;
}

void ReleaseOutput::Flush()
{
    if (m_active)
        m_file.flush();
}

void ReleaseOutput::Write(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // The file is opened without text translation, so line ends are converted here; callers pass a
    // bare "\n".
    bytes.replace("\n", "\r\n");
    m_file.write(bytes);
    if (m_autoFlush)
        m_file.flush();
}

void ReleaseOutput::Out(const QString& text)
{
    if (!m_active)
        return;
    // One stamp goes before each call's text, not before each line within it.
    if (m_timeStamp)
        Write(CTime::GetCurrentTime().Format(QStringLiteral("%c")) + QLatin1Char(' '));
    Write(text);
}

void ReleaseOutput::Out(int step)
{
    Out(QorFormat(QStringLiteral("Step %d\n"), step));
}

void ReleaseOutput::Out(const QString& text, int value)
{
    Out(QorFormat(QStringLiteral("%s %d\n"), text, value));
}

void ReleaseOutput::Out(const QString& text, double value)
{
    Out(QorFormat(QStringLiteral("%s %f\n"), text, value));
}

void ReleaseOutput::Out(const QString& text, int index, double value)
{
    Out(QorFormat(QStringLiteral("%s %d=%f\n"), text, index, value));
}

void ReleaseOutput::NewLine()
{
    // Goes straight to Write so that an empty line gets no time stamp.
    if (m_active)
        Write(QStringLiteral("\n"));
}
