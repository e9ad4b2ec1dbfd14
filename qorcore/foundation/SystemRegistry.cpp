/*
 * Turns a root, key and value name into one entry of that root's settings file, then reads, writes
 * or probes it. Nothing is kept between calls: each operation opens the root's file through
 * QorProfile::Open and drops it on return. Read and Write build the entry path with the same
 * helper, so a value written under one spelling is found under another.
 */
#include "qorcore/foundation/SystemRegistry.h"

#include "qorcore/foundation/QorProfile.h"

#include <QSettings>

namespace {

QString FileName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("Registry-HKCR");
    case HKEY_CURRENT_USER:
        return QStringLiteral("Registry-HKCU");
    case HKEY_LOCAL_MACHINE:
        break;
    }
    // Also reached by a root outside the enumeration.
    return QStringLiteral("Registry-HKLM");
}

// Names are kept lower case so that lookups ignore case. The unnamed value is stored as "@", as exported key files
// write it.
QString SettingsKey(const QString& key, const QString& valueName)
{
    // Key "Software\App\" with name "Path" becomes "software/app/path", and with an empty name
    // "software/app/@". QSettings separates groups with slashes, hence the replacement.
    QString path = key.toLower();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = valueName.isEmpty() ? QStringLiteral("@") : valueName.toLower();
    return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}

}

namespace SystemRegistry {

long Read(HKEY root, const QString& key, const QString& valueName, QString& value)
{
    const std::unique_ptr<QSettings> profile = QorProfile::Open(QString(), FileName(root));
    QSettings& settings = *profile;
    const QVariant stored = settings.value(SettingsKey(key, valueName));
    // An absent entry gives an invalid variant, which tells it from a stored empty string; the
    // caller's value stays untouched.
    if (!stored.isValid())
        return kNotFound;
    value = stored.toString();
    return kSuccess;
}

long Write(HKEY root, const QString& key, const QString& valueName, const QString& value)
{
    if (key.isEmpty())
        return kInvalidArgument;
    const std::unique_ptr<QSettings> profile = QorProfile::Open(QString(), FileName(root));
    QSettings& settings = *profile;
    settings.setValue(SettingsKey(key, valueName), value);
    // setValue alone only changes memory; syncing first makes status() reflect the actual write.
    settings.sync();
    return settings.status() == QSettings::NoError ? kSuccess : kWriteFailed;
}

bool KeyExists(HKEY root, const QString& key)
{
    const std::unique_ptr<QSettings> profile = QorProfile::Open(QString(), FileName(root));
    QSettings& settings = *profile;
    QString group = key.toLower();
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    settings.beginGroup(group);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

} // namespace SystemRegistry
