/*
 * Builds a window from a text label and, below it, a tinted container.
 */
#include "tools/simhost/HostFrameWindow.h"

#include <QLabel>
#include <QVBoxLayout>

HostFrameWindow::HostFrameWindow()
{
    setWindowTitle(QStringLiteral("Meridex"));
    setGeometry(100, 100, 640, 420);
    auto* rows = new QVBoxLayout(this);
    rows->addWidget(new QLabel(QStringLiteral("Meridex - simulated host frame")));
    m_container = new QWidget;
    // Gives the container a native window of its own, whose id ContainerId returns.
    m_container->setAttribute(Qt::WA_NativeWindow);
    m_container->setAutoFillBackground(true);
    QPalette shade = m_container->palette();
    shade.setColor(QPalette::Window, QColor(200, 215, 235));
    m_container->setPalette(shade);
    // Stretch 1 gives the container the spare height.
    rows->addWidget(m_container, 1);
}
