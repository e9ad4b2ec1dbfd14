/*
 * Gives the process a decimal comma for the object's lifetime by switching LC_NUMERIC to German.
 * An installed locale is tried first; otherwise localedef builds one in a temporary folder and
 * LOCPATH is pointed there. The destructor restores both settings.
 */
#include "GermanNumbers.h"

#include <QProcess>
#include <QString>
#include <clocale>
#include <cstdio>
#include <cstdlib>

GermanNumbers::GermanNumbers()
{
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
        m_previousNumeric = current;
    if (use("de_DE.UTF-8") || use("de_DE.utf8"))
        return;
    if (!m_folder.isValid())
        return;
    // localedef's exit status also counts warnings, so whether the locale took is told by using it.
    QProcess::execute(QStringLiteral("localedef"),
                      { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                        m_folder.filePath(QStringLiteral("de_DE.UTF-8")) });
    const char* previous = std::getenv("LOCPATH");
    // An unset LOCPATH differs from an empty one, so its presence is remembered separately.
    m_hadLocPath = previous != nullptr;
    if (previous)
        m_previousLocPath = previous;
    m_changedLocPath = true;
    ::setenv("LOCPATH", m_folder.path().toLocal8Bit().constData(), 1);
    use("de_DE.UTF-8");
}

GermanNumbers::~GermanNumbers()
{
    std::setlocale(LC_NUMERIC, m_previousNumeric.isEmpty() ? "C" : m_previousNumeric.constData());
    if (!m_changedLocPath)
        return;
    if (m_hadLocPath)
        ::setenv("LOCPATH", m_previousLocPath.constData(), 1);
    else
        ::unsetenv("LOCPATH");
}

bool GermanNumbers::use(const char* name)
{
    char text[16];
    // A locale counts as active only if 1.5 really prints as "1,5"; setlocale accepting the name
    // is not enough.
    m_active = std::setlocale(LC_NUMERIC, name) != nullptr && std::snprintf(text, sizeof text, "%.1f", 1.5) > 0
               && QByteArray(text) == "1,5";
    return m_active;
}
