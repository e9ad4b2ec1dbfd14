#pragma once
// Test programs keep their settings in a folder of their own, so that no test reads a developer's settings or
// leaves its own behind. Set before the application starts, so Qt and any child process a test starts see it.
#include <QByteArray>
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
