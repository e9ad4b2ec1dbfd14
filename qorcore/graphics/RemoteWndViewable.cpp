/*
 * Produces the picture that remote viewers get of one of the program's widgets. GetImage asks
 * IsOverlapped whether another of the program's windows covers the widget, then has either the
 * widget's own rendering or a drawn notice packed into a new CImagePacker. Both ways report 0 when
 * they have nothing to pack, and GetImage turns that into a null result.
 */
#include "qorcore/graphics/RemoteWndViewable.h"

#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/ScreenAreaPacking.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>

IMPLEMENT_DYNAMIC(RemoteWndViewable, RemoteViewable)

void RemoteWndViewable::SetWindowHandle(QWidget* window)
{
    // Passing null stops the watching but leaves the earlier name in place.
    m_window = window;
    if (window)
        SetName(window->windowTitle());
}

std::unique_ptr<CImagePacker> RemoteWndViewable::GetImage()
{
    if (!m_window)
        return nullptr;
    auto packer = std::make_unique<CImagePacker>();
    const int packed = IsOverlapped(m_window) ? GetOverlappedImage(*packer) : UpdateWindowHWNDImage(*packer);
    if (!packed)
        return nullptr;
    return packer;
}

// The position comes from mapToGlobal, so a child widget gets its true place on the screen and not
// one relative to its parent.
QRect RemoteWndViewable::WindowRect(const QWidget& window)
{
    return QRect(window.mapToGlobal(QPoint(0, 0)), window.size());
}

namespace {

// True when the other window belongs to the window: one of its children or a window it owns.
bool IsOwnedBy(const QWidget* other, const QWidget* window)
{
    // The walk starts at the parent, so a window does not count as owned by itself.
    for (const QWidget* w = other->parentWidget(); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

// Popups and tool tips count even without the hint, since they open above ordinary windows.
bool StaysOnTop(const QWidget& w)
{
    const Qt::WindowType type = w.windowType();
    return (w.windowFlags() & Qt::WindowStaysOnTopHint) || type == Qt::Popup || type == Qt::ToolTip;
}

} // namespace

bool RemoteWndViewable::IsOverlapped(const QWidget* window)
{
    if (!window || !window->isVisible())
        return false;
    // A window that stays on top itself is covered by nothing the program knows of.
    const QWidget* top = window->window();
    if (StaysOnTop(*top))
        return false;
    const QRect area = WindowRect(*window);
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        // The window's own popups and dialogs are passed over; otherwise opening a menu in the
        // watched window would replace its picture with the notice.
        if (other == top || !other->isVisible() || !StaysOnTop(*other) || IsOwnedBy(other, top))
            continue;
        // The other window counts with its frame, because a title bar or border hides what is
        // under it just as its contents do.
        if (other->frameGeometry().intersects(area))
            return true;
    }
    return false;
}

std::unique_ptr<CDC> RemoteWndViewable::GrabWindow(QWidget& window)
{
    // The widget paints itself into the pixmap, so windows lying above it on the screen do not
    // appear in the picture.
    QImage picture = window.grab().toImage();
    if (picture.isNull())
        return nullptr;
    // The size is read before the picture is moved; in the call itself the order of evaluating the
    // arguments is not fixed, and a moved-from image may be empty.
    const QSize extent = picture.size();
    return std::make_unique<CDC>(std::move(picture), extent);
}

int RemoteWndViewable::UpdateWindowHWNDImage(CImagePacker& packer)
{
    if (!m_window)
        return 0;
    // Without a rendering there is nothing to send: an empty picture must not pass for one.
    const std::unique_ptr<CDC> dc = GrabWindow(*m_window);
    if (!dc)
        return 0;
    return packer.PackFromDC(dc.get(), QRect(QPoint(0, 0), dc->Surface().size()));
}

int RemoteWndViewable::GetOverlappedImage(CImagePacker& packer)
{
    if (!m_window)
        return 0;
    const QSize size = WindowRect(*m_window).size();
    if (size.isEmpty())
        return 0;
    QImage notice(size, QImage::Format_RGB32);
    // The same colour as kNoticeColour, which has red in its low byte: 0x00FF6400 is red 0x00,
    // green 0x64 = 100 and blue 0xFF = 255.
    notice.fill(QColor(0, 100, 255));
    {
        // The block ends the painter before the image is handed to the device context, so the
        // drawing is finished by then.
        QPainter painter(&notice);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(20);
        font.setWeight(QFont::ExtraBold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(notice.rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QorLang[QStringLiteral("ALL OR PART OF THE REMOTE WINDOW HAS BECOME OBSCURED.  NO IMAGE "
                                                "AVAILABLE UNTIL THE WINDOW BECOMES COMPLETELY VISIBLE.")]);
    }
    const CDC dc(notice);
    return packer.PackFromDC(&dc, notice.rect());
}
