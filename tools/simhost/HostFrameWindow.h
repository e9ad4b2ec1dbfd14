#pragma once
// The host's main frame, for interfaces that dock: a window titled like the host with a container below a title
// strip. Both are native windows, so that another process can be told their ids and live inside the container.
#include <QWidget>

class HostFrameWindow : public QWidget
{
public:
    HostFrameWindow();

    qint32 FrameId() { return qint32(winId()); }
    qint32 ContainerId() { return qint32(m_container->winId()); }

private:
    QWidget* m_container = nullptr;
};
