#include "qorcore/ui/TaskbarProgress.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace {

// The launcher-entry signal names the program by its desktop file; docks match it against the running programs.
class LauncherEntryProgress : public TaskbarProgress
{
public:
    LauncherEntryProgress()
    {
        QString name = QGuiApplication::desktopFileName();
        if (name.isEmpty())
            name = QCoreApplication::applicationName();
        m_application = QStringLiteral("application://") + name + QStringLiteral(".desktop");
    }

    void SetProgress(int done, int total) override
    {
        Send(total > 0 ? std::clamp(double(done) / total, 0.0, 1.0) : 0.0, true);
    }
    void Clear() override { Send(0.0, false); }

private:
    void Send(double progress, bool visible)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/quorvane/progress"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        const QVariantMap properties{ { QStringLiteral("progress"), progress },
                                      { QStringLiteral("progress-visible"), visible } };
        signal << m_application << properties;
        QDBusConnection::sessionBus().send(signal);
    }

    QString m_application;
};

} // namespace

std::unique_ptr<TaskbarProgress> TaskbarProgress::Create()
{
    // Without a session bus announced there is no desktop to show the progress; asking for one anyway would let
    // the bus library try to start a bus daemon of its own just for a progress bar.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::make_unique<LauncherEntryProgress>();
}
