#pragma once
// A program's profile: one INI file per program in the user's configuration folder,
// <config>/Quorvane/<program>.ini, so that every part of a program (and the tools that prepare it) read and
// write the same file.
#include <QSettings>
#include <QString>
#include <memory>

namespace QorProfile {

// The profile of the named program (the running program when the name is empty), opened at the section when
// one is given.
std::unique_ptr<QSettings> Open(const QString& section = QString(), const QString& program = QString());

} // namespace QorProfile
