#pragma once
// The application's profile in a folder of the test's own, with the robot link on loopback and a port the system
// picks, for tests of whatever listens for a robot controller. The usual place comes back on destruction, so no
// later test writes into the removed folder.
#include "qorcore/foundation/QorProfile.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class NetworkSettingsSandbox
{
public:
    NetworkSettingsSandbox()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        Set(QStringLiteral("IP Address"), QStringLiteral("127.0.0.1"));
        Set(QStringLiteral("Robot Port"), 0);
    }
    ~NetworkSettingsSandbox()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    NetworkSettingsSandbox(const NetworkSettingsSandbox&) = delete;
    NetworkSettingsSandbox& operator=(const NetworkSettingsSandbox&) = delete;

    bool IsValid() const { return m_dir.isValid(); }

    // One value of the "Network Connections" section.
    static void Set(const QString& key, const QVariant& value)
    {
        const std::unique_ptr<QSettings> profile =
            QorProfile::Open(QStringLiteral("Network Connections"), QStringLiteral("Tarvix"));
        profile->setValue(key, value);
    }

private:
    QTemporaryDir m_dir;
};
