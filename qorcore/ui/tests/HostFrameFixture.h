#pragma once
// The host's main frame as a docking dialog sees it, for the docking tests: it answers a dock request by attaching
// the dialog to its container and placing it there, and records the commands it receives.
#include "qorcore/ui/CDockManagerClient.h"
#include "qorcore/ui/HostFrameChannel.h"

#include <QCoreApplication>
#include <QWidget>
#include <vector>

namespace docktest {

class HostFrame : public QWidget
{
public:
    HostFrame()
    {
        HostFrameChannel::SetWindowClass(this, CDockManagerClient::HostWindowClass());
        setGeometry(100, 100, 600, 400);
        container = new QWidget(this);
        container->setGeometry(10, 40, 580, 350);
    }

    std::vector<quint32> received;
    QWidget* container = nullptr;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != WindowCommandEvent::eventType())
            return QWidget::event(e);
        auto* command = static_cast<WindowCommandEvent*>(e);
        received.push_back(command->command);
        if (command->command == CDockManagerClient::kDock) {
            HostFrameChannel::PostCommand(command->window, CDockManagerClient::kAttach, container);
            HostFrameChannel::PostCommand(command->window, CDockManagerClient::kShowDocked, container);
        }
        command->handled = true;
        return true;
    }
};

// Serves the posted commands and the events they cause.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace docktest
