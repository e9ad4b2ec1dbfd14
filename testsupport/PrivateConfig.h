#pragma once
// Test programs keep their settings in a folder of their own, so that no test reads a developer's settings or
// leaves its own behind. Set before the application starts, so Qt and any child process a test starts see it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class PrivateConfig
{
public:
    PrivateConfig()
    {
        if (m_dir.isValid())
            qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};

// For tests of what is written into the user's desktop folders: XDG_DATA_HOME and XDG_CONFIG_HOME point at
// "data" and "config" below the given folder while the object lives, then return to what they were.
class PrivateDesktopFolders
{
public:
    explicit PrivateDesktopFolders(const QString& folder)
        : m_data(qgetenv("XDG_DATA_HOME")), m_config(qgetenv("XDG_CONFIG_HOME")),
          m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_DATA_HOME", (folder + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    }
    ~PrivateDesktopFolders()
    {
        Restore("XDG_DATA_HOME", m_hadData, m_data);
        Restore("XDG_CONFIG_HOME", m_hadConfig, m_config);
    }
    PrivateDesktopFolders(const PrivateDesktopFolders&) = delete;
    PrivateDesktopFolders& operator=(const PrivateDesktopFolders&) = delete;

private:
    static void Restore(const char* name, bool had, const QByteArray& value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_data;
    QByteArray m_config;
    bool m_hadData;
    bool m_hadConfig;
};
