/*
 * Icons and bitmaps share the one QPushButton icon; icons are loaded anew on each call, while
 * bitmaps come from a map once loaded. Presses and releases go through Qt's handling first and
 * then to the hooks, except for the right press, whose pushed look is made by hand.
 */
#include "qorcore/ui/PictureButton.h"

#include "qorcore/ui/BitmapResources.h"

#include <QMouseEvent>

PictureButton::PictureButton(QWidget* parent) : QPushButton(parent)
{
}

void PictureButton::ShowIcon(unsigned id, const QSize& size)
{
    m_iconId = id;
    if (id == 0)
        return;
    const QPixmap picture = LoadBitmapResource(id);
    if (picture.isNull())
        return;
    setIcon(QIcon(picture));
    // An invalid size, which SetIcon passes, means the picture's own size.
    setIconSize(size.isValid() ? size : picture.size());
}

void PictureButton::SetIcon(unsigned id)
{
    ShowIcon(id, QSize());
}

void PictureButton::SetIcon16x16(unsigned id)
{
    ShowIcon(id, QSize(16, 16));
}

int PictureButton::SetBitmap(unsigned id)
{
    if (id == m_bitmapId)
        return 1;
    m_bitmapId = id;
    auto cached = m_bitmaps.find(id);
    if (cached == m_bitmaps.end()) {
        QPixmap picture = LoadBitmapResource(id);
        if (picture.isNull())
            return 0;
        // Only a successful load is kept, so the map holds no null pictures.
        cached = m_bitmaps.emplace(id, std::move(picture)).first;
    }
    setIcon(QIcon(cached->second));
    setIconSize(cached->second.size());
    return 1;
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_ignoreLeft)
            return;
        QPushButton::mousePressEvent(event);
        HandleLButton();
    } else if (event->button() == Qt::RightButton) {
        if (m_ignoreRight)
            return;
        // Drawn pushed while the hook runs; the button's own click handling is for the left button only.
        setDown(true);
        // Painted at once, because the hook may run long before the event loop gets to paint
        // again.
        repaint();
        HandleRButton();
        setDown(false);
        update();
    } else {
        QPushButton::mousePressEvent(event);
    }
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click's directly connected slots run inside this call, so they finish before
    // HandleLButtonUp.
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        HandleLButtonUp();
    else if (event->button() == Qt::RightButton)
        HandleRButtonUp();
}
