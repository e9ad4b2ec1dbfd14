#pragma once
// Keeps chosen controls of a resizable dialog glued to the dialog's edges. Each control is anchored by its control
// identifier (QorDataExchange::SetControlId) to any of the four edges; the distances it had when the snapshot was
// taken are kept as the dialog grows or shrinks. Anchored left and right it stretches; right only, it follows the
// right edge with its width.
#include <QPointer>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <map>

class QWidget;

class DialogAnchorMgr
{
public:
    enum Anchor : std::uint8_t { Left = 1, Top = 2, Right = 4, Bottom = 8 };

    // What a control had at the snapshot: its position and its margins to the right and bottom edges.
    struct Snapshot
    {
        int left = 0;
        int top = 0;
        int rightMargin = 0;
        int bottomMargin = 0;
        bool operator==(const Snapshot&) const = default;
    };

    explicit DialogAnchorMgr(QWidget* dialog);
    virtual ~DialogAnchorMgr() = default;
    DialogAnchorMgr(const DialogAnchorMgr&) = default;
    DialogAnchorMgr& operator=(const DialogAnchorMgr&) = default;

    void SetAnchors(int controlId, std::uint8_t flags);
    // Records every control of the dialog by its identifier (a later control with the same identifier wins).
    void TakeInitialSnapshot();
    // Moves and sizes the anchored controls for the dialog's present size, then repaints the dialog.
    void UpdateControlsForCurrentDialogSize();

    // The rectangle a control with those anchors takes in a client area of that size.
    static QRect AnchoredRect(const QRect& current, std::uint8_t flags, const Snapshot& snapshot,
                              const QSize& client);

private:
    QPointer<QWidget> m_dialog;
    std::map<int, std::uint8_t> m_anchors;
    std::map<int, Snapshot> m_snapshots;
};

// Moves a window into a corner of the primary screen, beside the task bar.
class WindowLayoutMgr
{
public:
    enum DockType { TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

    // Nothing for a null window or a type outside 1..4.
    static void MoveWindowToDockedPosition(QWidget* window, int type);
    // The top-left corner for a window of that size on that screen, with the task bar (an empty rectangle when
    // there is none) given as the part of the screen the desktop keeps for its panels.
    static QPoint DockedPosition(const QSize& window, int type, const QSize& screen, const QRect& taskBar);
};
