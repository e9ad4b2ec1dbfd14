/*
 * Draws a bitmap button and turns its clicks into dock and undock calls on a CDockManagerClient. A
 * click flips m_dockedState and passes the dialog around the button to the client, with either a
 * widget or a native window id as target. Painting brings the flag back in line with the client,
 * picks the picture for the button's state, places it with PlaceBitmap and finally queues a resize
 * to fit it. The placement and size calculations are static and depend on their arguments alone.
 */
#include "qorcore/ui/CDockingBtnCtrl.h"

#include "platform/HandlerCall.h"
#include "qorcore/ui/BitmapResources.h"
#include "qorcore/ui/CDockManagerClient.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace {

// The border width and height the placement counts in.
constexpr int kBorder = 1;

// The dock button's own picture: a frame with a panel docked into its left side.
QPixmap defaultDockPicture()
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&image);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 3, 19, 17);
    painter.fillRect(3, 4, 18, 3, QColor(0x30, 0x60, 0xB0));
    painter.fillRect(4, 9, 7, 9, QColor(0x60, 0x90, 0xD0));
    painter.drawLine(12, 9, 12, 17);
    return QPixmap::fromImage(image);
}

QPixmap bitmap(unsigned id)
{
    // Only the default number has a drawn substitute. Another number that fails to load stays a
    // null pixmap, and paintEvent then stops after the panel.
    const QPixmap picture = LoadBitmapResource(id);
    if (picture.isNull() && id == CDockingBtnCtrl::kDefaultBitmap)
        return defaultDockPicture();
    return picture;
}

// One axis of the placement: the start of the picture, and where the copy starts inside the bitmap.
std::pair<int, int> placeAxis(int face, int size, int border, bool low, bool high)
{
    // Low wins when both flags are set. The picture starts three borders in, and an oversized
    // bitmap loses its far end.
    if (low)
        return { border + 2 * border, 0 };
    // An oversized bitmap keeps its far end instead: with face 16, size 24 and border 1 the
    // picture starts at 3 and the copy skips the first 8 pixels.
    if (high)
        return { border + std::max(face - size, 2 * border), std::max(size - face, 0) };
    // Centred, but never nearer the edge than three borders. With border 1 and size 24, a face of
    // 36 gives 1 + (1 + 6) = 8 and no skip; a face of 16 gives 3 and skips 4 pixels.
    return { border + std::max(border + (face - size) / 2, 2 * border), std::max((size - face) / 2, 0) };
}

} // namespace

CDockingBtnCtrl::CDockingBtnCtrl(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this,
            GuardedSlot(this, &CDockingBtnCtrl::OnClicked, "CDockingBtnCtrl: OnClicked"));
}

CDockingBtnCtrl::CDockingBtnCtrl(unsigned normal, unsigned pushed, unsigned disabled, bool stretch, QWidget* parent)
    : CDockingBtnCtrl(parent)
{
    LoadBitmaps(normal, pushed, disabled);
    m_stretchBitmap = stretch;
}

void CDockingBtnCtrl::LoadBitmaps(unsigned normal, unsigned pushed, unsigned disabled)
{
    m_normalBitmap = normal;
    m_pushedBitmap = pushed;
    m_disabledBitmap = disabled;
    update();
}

void CDockingBtnCtrl::GetBitmaps(unsigned& normal, unsigned& pushed, unsigned& disabled) const
{
    normal = m_normalBitmap;
    pushed = m_pushedBitmap;
    disabled = m_disabledBitmap;
}

void CDockingBtnCtrl::SetDockManagerClient(QWidget* frame, CDockManagerClient* client)
{
    // Each of the two target setters clears the other's target, so OnClicked finds at most one.
    // The client is a plain pointer the button does not own: it must outlive the button or be
    // replaced by null, since painting reads it too.
    m_dockTarget = frame;
    m_foreignTarget = 0;
    m_dockClient = client;
}

void CDockingBtnCtrl::SetForeignDockTarget(qint32 frame, CDockManagerClient* client)
{
    m_dockTarget = nullptr;
    m_foreignTarget = frame;
    m_dockClient = client;
}

int CDockingBtnCtrl::ForceDockBtnClick()
{
    if (!parentWidget())
        return 0;
    // The click runs later from the event loop, so a result of 1 means queued, not docked.
    // QAbstractButton::click does nothing on a button that is disabled by then.
    QMetaObject::invokeMethod(this, &QAbstractButton::click, Qt::QueuedConnection);
    return 1;
}

int CDockingBtnCtrl::IsDocked() const
{
    return m_dockClient ? m_dockClient->IsDocked() : 0;
}

QRect CDockingBtnCtrl::GetUndockedRect() const
{
    return m_dockClient ? m_dockClient->GetUndockedRect() : QRect();
}

void CDockingBtnCtrl::SetUndockedRect(const QRect& rect)
{
    if (m_dockClient)
        m_dockClient->SetUndockedRect(rect);
}

void CDockingBtnCtrl::OnClicked()
{
    // Flipped before the client is asked. If the client refuses the dock, its IsDocked stays 0 and
    // the next paint takes the flag back. Without a client or a target the button is a plain
    // toggle.
    m_dockedState = !m_dockedState;
    update();
    if (!m_dockClient || (!m_dockTarget && !m_foreignTarget))
        return;
    // Once docked, the dialog holding the button is no longer a window of its own.
    QWidget* dialog = window();
    // After docking in this process window() gives the host's window, which UnDockWithApp would
    // refuse as not the docked dialog. Walking up the parents finds the real one; with nothing
    // docked no parent matches and window() stands.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (w == m_dockClient->GetDockedWnd())
            dialog = w;
    if (m_dockedState && m_foreignTarget)
        m_dockClient->DockWithForeignApp(m_foreignTarget, dialog);
    else if (m_dockedState)
        m_dockClient->DockWithApp(m_dockTarget, dialog);
    else
        m_dockClient->UnDockWithApp(m_dockTarget, dialog);
}

DockBitmapPlacement CDockingBtnCtrl::PlaceBitmap(const QRect& item, const QSize& bitmap, int bx, int by, bool stretch,
                                                 Qt::Alignment alignment, bool pressed)
{
    // The face is the item less two borders on each side: 26 for an item of 30 with border 1.
    const int faceW = item.width() - 4 * bx;
    const int faceH = item.height() - 4 * by;
    DockBitmapPlacement placement;
    if (stretch) {
        // For that item of 30 the stretched picture starts at 3 and is 25 wide, leaving 2 pixels
        // free at the far side.
        placement.target = QRect(item.left() + 3 * bx, item.top() + 3 * by, faceW - bx, faceH - by);
    } else {
        const auto [x, sx] =
            placeAxis(faceW, bitmap.width(), bx, alignment & Qt::AlignLeft, alignment & Qt::AlignRight);
        const auto [y, sy] =
            placeAxis(faceH, bitmap.height(), by, alignment & Qt::AlignTop, alignment & Qt::AlignBottom);
        placement.source = QPoint(sx, sy);
        // The target shrinks by the skipped pixels, so it has the size of the part copied and the
        // picture is not scaled.
        placement.target = QRect(item.left() + x, item.top() + y, bitmap.width() - sx, bitmap.height() - sy);
    }
    if (pressed)
        placement.target.translate(bx, by);
    return placement;
}

QSize CDockingBtnCtrl::FittedSize(const QSize& window, const QSize& bitmap)
{
    // One side being too large is enough, and then both are set: a 100 by 20 window with a 24 by
    // 24 bitmap becomes 30 by 30, so its height grows. A window within the limit on both sides
    // keeps its size, even when it is smaller than the bitmap.
    if (window.width() > bitmap.width() + 6 || window.height() > bitmap.height() + 6)
        return bitmap + QSize(6, 6);
    return window;
}

QImage CDockingBtnCtrl::Dithered(const QImage& image, const QColor& face)
{
    // Converted first because setPixelColor cannot set an arbitrary colour in a palette image.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = (y & 1); x < out.width(); x += 2)
            out.setPixelColor(x, y, face);
    return out;
}

QPixmap CDockingBtnCtrl::CurrentBitmap() const
{
    // Being held down is tested before being disabled. A null normal bitmap passes through the
    // dithering as an empty image and comes out null again, which paintEvent checks for.
    if (isDown())
        return bitmap(m_pushedBitmap ? m_pushedBitmap : m_normalBitmap);
    if (!isEnabled()) {
        if (m_disabledBitmap)
            return bitmap(m_disabledBitmap);
        return QPixmap::fromImage(Dithered(bitmap(m_normalBitmap).toImage(), palette().color(QPalette::Button)));
    }
    return bitmap(m_normalBitmap);
}

void CDockingBtnCtrl::paintEvent(QPaintEvent*)
{
    // A dock the host ended (or never took) must not leave the button looking pressed.
    if (m_dockClient && !m_dockClient->IsDocked())
        m_dockedState = false;
    const QPixmap picture = CurrentBitmap();
    QPainter painter(this);
    const QRect item = rect();
    const bool pressed = isDown();
    if (!isFlat()) {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The panel looks sunk both while pressed and while docked, but the picture is shifted
        // only while pressed.
        if (pressed || m_dockedState)
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        // Focus is taken off the panel because it is drawn around the picture further down.
        option.state &= ~QStyle::State_HasFocus;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    }
    if (picture.isNull())
        return;
    const DockBitmapPlacement place =
        PlaceBitmap(item, picture.size(), kBorder, kBorder, m_stretchBitmap, m_alignment, pressed);
    painter.setClipRect(item);
    if (m_stretchBitmap)
        painter.drawPixmap(place.target, picture);
    else
        painter.drawPixmap(place.target.topLeft(), picture, QRect(place.source, place.target.size()));
    if (!isFlat() && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = place.target.adjusted(-1, -1, 1, 1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    // The queued resize leads to another paint, where the fitted size equals the current one, so
    // it ends there. With this as the context object, the call is dropped if the button is deleted
    // first.
    const QSize fitted = FittedSize(size(), picture.size());
    if (fitted != size())
        // After this paint: resizing inside a paint event would recurse.
        QMetaObject::invokeMethod(
            this, [this, fitted] { resize(fitted); }, Qt::QueuedConnection);
}
