/*
 * Opens the user's INI settings for a program and hands the object to the caller.
 */
#include "qorcore/foundation/QorProfile.h"

#include <QCoreApplication>

namespace QorProfile {

std::unique_ptr<QSettings> Open(const QString& section, const QString& program)
{
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("Quorvane"),
                                                program.isEmpty() ? QCoreApplication::applicationName() : program);
    // The group stays open, so the caller's keys are relative to the section.
    if (!section.isEmpty())
        settings->beginGroup(section);
    return settings;
}

} // namespace QorProfile
