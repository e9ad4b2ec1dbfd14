/*
 * Holds two independent layout helpers: one re-lays a dialog's controls after a resize, the other
 * puts a window into a corner of the primary screen. In the first, SetAnchors and
 * TakeInitialSnapshot, in either order, must come before UpdateControlsForCurrentDialogSize has an
 * effect, and the snapshot belongs to the size the dialog has at that moment. The two maps are
 * joined by control identifier. In the second, TaskBarOf finds the panel strip and DockedPosition
 * turns it into a position.
 */
#include "qorcore/ui/DialogAnchorMgr.h"

#include "qorcore/ui/QorDataExchange.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

DialogAnchorMgr::DialogAnchorMgr(QWidget* dialog) : m_dialog(dialog)
{
}

void DialogAnchorMgr::SetAnchors(int controlId, std::uint8_t flags)
{
    m_anchors[controlId] = flags;
}

void DialogAnchorMgr::TakeInitialSnapshot()
{
    if (!m_dialog)
        return;
    m_snapshots.clear();
    const QSize client = m_dialog->size();
    const auto children = m_dialog->findChildren<QWidget*>();
    for (const QWidget* child : children) {
        if (child->isWindow())
            continue;
        // Mapped to the dialog, so a control nested in a group is measured from the dialog's edges
        // and not the group's.
        const QRect r(child->mapTo(m_dialog, QPoint(0, 0)), child->size());
        // Margins to the far edges count from the pixel after the control, as a right/bottom edge does.
        m_snapshots[QorDataExchange::ControlId(*child)] =
            Snapshot{r.left(), r.top(), client.width() - (r.right() + 1), client.height() - (r.bottom() + 1)};
    }
}

QRect DialogAnchorMgr::AnchoredRect(const QRect& current, std::uint8_t flags, const Snapshot& snapshot,
                                    const QSize& client)
{
    // Edges as the far side of the control (exclusive), so that a width is right - left.
    const int L = current.left(), T = current.top(), R = current.right() + 1, B = current.bottom() + 1;
    int left = (flags & Left) ? snapshot.left : L;
    int right = R;
    // With a dialog 400 wide and a control from 300 to 380, the right margin is 20. At width 500
    // the right edge becomes 480: anchored right only, the control keeps its width of 80 and
    // starts at 400; with Left as well it starts at 300 and is 180 wide.
    if (flags & Right) {
        right = client.width() - snapshot.rightMargin;
        if (!(flags & Left))
            left = right - (R - L);
    }
    int top = (flags & Top) ? snapshot.top : T;
    int bottom = B;
    if (flags & Bottom) {
        bottom = client.height() - snapshot.bottomMargin;
        if (!(flags & Top))
            top = bottom - (B - T);
    }
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void DialogAnchorMgr::UpdateControlsForCurrentDialogSize()
{
    if (!m_dialog)
        return;
    const QSize client = m_dialog->size();
    const auto children = m_dialog->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->isWindow())
            continue;
        const int id = QorDataExchange::ControlId(*child);
        const auto anchor = m_anchors.find(id);
        const auto snapshot = m_snapshots.find(id);
        // Controls without anchors, with flags of 0 or with an identifier the snapshot lacks keep
        // their geometry.
        if (anchor == m_anchors.end() || anchor->second == 0 || snapshot == m_snapshots.end())
            continue;
        QWidget* parent = child->parentWidget();
        const QRect current(child->mapTo(m_dialog, QPoint(0, 0)), child->size());
        const QRect wanted = AnchoredRect(current, anchor->second, snapshot->second, client);
        if (wanted == current)
            continue;
        // Geometry is relative to the control's own parent, which may be a group inside the dialog.
        const QPoint offset = parent == m_dialog ? QPoint() : parent->mapTo(m_dialog, QPoint(0, 0));
        child->setGeometry(wanted.translated(-offset));
    }
    m_dialog->update();
}

QPoint WindowLayoutMgr::DockedPosition(const QSize& window, int type, const QSize& screen, const QRect& taskBar)
{
    int x = 0;
    int y = 0;
    if (type == TopRight || type == BottomRight)
        x += screen.width() - window.width();
    if (type == BottomLeft || type == BottomRight)
        y += screen.height() - window.height();
    if (taskBar.isEmpty())
        return {x, y};
    const int left = taskBar.left(), top = taskBar.top();
    const int right = taskBar.right() + 1, bottom = taskBar.bottom() + 1;
    // A strip at the bottom starts at left 0 with a larger top, one at the right the other way
    // round; strips at the left and top both start at 0,0 and are told apart by their shape. On a
    // 1920 by 1080 screen with a bar 40 high at the bottom, the strip starts at 0,1040 and a 300
    // by 200 window docked BottomRight goes to 1620,840.
    if (top != left && left < top) { // at the bottom
        if (type == BottomLeft || type == BottomRight)
            y -= bottom - top;
    } else if (top != left && left > top) { // at the right
        if (type == TopRight || type == BottomRight)
            x -= right - left;
    } else if (top == left && right < bottom) { // at the left
        if (type == TopLeft || type == BottomLeft)
            x += right - left;
    } else if (top == left && right > bottom) { // at the top
        if (type == TopLeft || type == TopRight)
            y += bottom - top;
    }
    return {x, y};
}

namespace {

// The desktop's panels take what the screen's available area leaves out; one panel is the task bar. When the
// panels leave out more than one side, the widest strip is taken.
QRect TaskBarOf(const QScreen& screen)
{
    const QRect all = screen.geometry();
    const QRect free = screen.availableGeometry();
    if (free == all)
        return {};
    const QRect strips[] = {
        QRect(QPoint(all.left(), free.bottom() + 1), all.bottomRight()),           // bottom
        QRect(QPoint(free.right() + 1, all.top()), all.bottomRight()),             // right
        QRect(all.topLeft(), QPoint(free.left() - 1, all.bottom())),               // left
        QRect(all.topLeft(), QPoint(all.right(), free.top() - 1)),                 // top
    };
    QRect best;
    // A side without a panel gives a strip of zero width or height, which isValid rejects.
    for (const QRect& strip : strips)
        if (strip.isValid() && strip.width() * qint64(strip.height()) > best.width() * qint64(best.height()))
            best = strip;
    // DockedPosition reckons from the screen's own corner, while a screen's geometry need not
    // start at 0,0; MoveWindowToDockedPosition adds the corner back.
    return best.translated(-all.topLeft());
}

} // namespace

void WindowLayoutMgr::MoveWindowToDockedPosition(QWidget* window, int type)
{
    if (!window || type < TopLeft || type > BottomRight)
        return;
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen)
        return;
    // The frame geometry includes the title bar and borders, so the whole window fits into the
    // corner.
    const QPoint at = DockedPosition(window->frameGeometry().size(), type, screen->geometry().size(),
                                     TaskBarOf(*screen));
    window->move(screen->geometry().topLeft() + at);
}
