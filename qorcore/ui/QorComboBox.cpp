/*
 * Entries too wide for their place are shortened in the middle, in the list and in the field of a
 * list-only box; an editable box shows its overlong text in a tooltip instead. Showing the box
 * hooks its edit box, whose events then arrive in eventFilter. One tooltip window and timer serve
 * all boxes, and Shared notes which box they are up for. Opening the list sets its width first,
 * then moves it if it would pass the screen's right edge. CQorProgressCtrl stands apart: a
 * progress bar that can act as a push button and posts a message to its parent.
 */
#include "qorcore/ui/QorComboBox.h"

#include "platform/HandlerCall.h"
#include "platform/MessageWindow.h"
#include "qorcore/ui/StaticControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <limits>

const QString CQorComboBox::kShortenIndicator = QStringLiteral(" [...] ");

namespace {

// The one tooltip window of the process: the edit box's whole text on the tooltip colour in a black frame.
class ComboTipWindow : public QWidget
{
public:
    ComboTipWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFont(QToolTip::font());
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            CallHandler(lcQorEventLoop, "CQorComboBox: the timer", [] { CQorComboBox::HandleOnTimer(); });
        });
    }

    void SetText(const QString& text)
    {
        m_text = text;
        update();
    }
    const QString& Text() const { return m_text; }
    QTimer& Timer() { return m_timer; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect client = rect();
        painter.fillRect(client, palette().color(QPalette::ToolTipBase));
        painter.setPen(Qt::black);
        // One less each way, because a one-pixel outline reaches one pixel beyond the rectangle's
        // right and bottom.
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

    // Stopped here so that a countdown from an earlier tip cannot hide one shown later.
    void hideEvent(QHideEvent*) override { m_timer.stop(); }

private:
    QString m_text;
    QTimer m_timer;
};

// What all combo boxes share. The window lives while any combo box does, whether or not its edit box is hooked:
// a box prepared later still finds it.
struct SharedTip
{
    // Guarded pointers go null when their object is destroyed, which lets the constructor see that
    // a new window is needed after the last box took the old one with it.
    QPointer<ComboTipWindow> window;
    QPointer<CQorComboBox> shownFor;
    int instances = 0;
    unsigned delay = 5000;
};

SharedTip& Shared()
{
    static SharedTip shared;
    return shared;
}

// Entries drawn as the list box of the system draws owner-drawn ones: highlight or window colours, the text at the
// top left, shortened in the middle when it is too wide.
class ShortenedEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        QString text = index.data(Qt::DisplayRole).toString();
        CQorComboBox::GetForceFitText(text, option.fontMetrics, option.rect);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }
};

// The line edit leaves this much room on either side of its text.
constexpr int kLineEditTextMargin = 2;

} // namespace

CQorComboBox::CQorComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new ShortenedEntryDelegate(this));
    SharedTip& shared = Shared();
    ++shared.instances;
    if (!shared.window)
        shared.window = new ComboTipWindow;
}

CQorComboBox::~CQorComboBox()
{
    SharedTip& shared = Shared();
    // The tip may outlive this box, so it must not stay up for an edit box that is going away.
    if (shared.shownFor == this)
        HideTooltip();
    if (--shared.instances == 0)
        delete shared.window.data();
}

void CQorComboBox::SetToolTip(int enabled)
{
    // Takes effect only before PreSubclassWindow has run, which the first show does at the latest.
    if (!m_prepared)
        m_tooltipEnabled = enabled;
}

void CQorComboBox::SetTooltipDelay(unsigned milliseconds)
{
    // Shared by all boxes; a tip already on screen keeps the time it was started with.
    Shared().delay = milliseconds;
}

unsigned CQorComboBox::GetTooltipDelay()
{
    return Shared().delay;
}

void CQorComboBox::PreSubclassWindow()
{
    if (m_prepared)
        return;
    m_prepared = true;
    InstallHookForEditbox();
}

void CQorComboBox::InstallHookForEditbox()
{
    if (m_hooked || !m_tooltipEnabled || !lineEdit())
        return;
    lineEdit()->installEventFilter(this);
    m_hooked = true;
}

void CQorComboBox::showEvent(QShowEvent* event)
{
    PreSubclassWindow();
    // The owner may make the box editable after preparing it; the edit box is hooked once it exists.
    InstallHookForEditbox();
    QComboBox::showEvent(event);
}

bool CQorComboBox::GetForceFitText(QString& text, const std::function<int(const QString&)>& measure, int width)
{
    const QString fitted = ShortenTextInMiddle(text, kShortenIndicator, width, measure);
    if (fitted == text)
        return false;
    text = fitted;
    return true;
}

bool CQorComboBox::GetForceFitText(QString& text, const QFontMetrics& metrics, const QRect& rectangle)
{
    return GetForceFitText(
        text, [&](const QString& candidate) { return metrics.horizontalAdvance(candidate); }, rectangle.width());
}

int CQorComboBox::DropWidthFor(const QStringList& entries, const std::function<int(const QString&)>& measure,
                               int scrollBarWidth, int maxWidth)
{
    int width = 0;
    for (const QString& entry : entries)
        width = std::max(width, measure(entry) + scrollBarWidth);
    // One digit's width is added as slack: entries of 40 and 70 with a scroll bar of 16 and a
    // digit of 8 give 70 + 16 + 8 = 94, cut to 80 if that is the maximum. An empty list gives just
    // the digit.
    width += measure(QStringLiteral("0"));
    return std::min(width, maxWidth);
}

void CQorComboBox::RecalcDropWidth()
{
    const QFontMetrics metrics(font());
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    const int wanted = DropWidthFor(
        entries, [&](const QString& text) { return metrics.horizontalAdvance(text); },
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), m_maxDropWidth);
    if (width() < wanted) {
        m_dropWidth = wanted;
        view()->setMinimumWidth(wanted);
    }
}

std::optional<QPoint> CQorComboBox::DropListPosition(const QRect& workArea, const QPoint& clientOrigin,
                                                     int clientHeight, int dropWidth, int listHeight)
{
    // Added up by hand because QRect::right() and bottom() lie one pixel short of the edge.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    // No value means the place Qt chose is kept.
    if (right - clientOrigin.x() >= dropWidth)
        return std::nullopt;
    // Above the box when the room below is too small. In a work area of 1920 by 1040, a box at
    // (1800, 1000) with a list 200 wide and 160 high has 120 to the right and 40 below, so the
    // list goes to (1720, 838).
    const int y =
        bottom - clientOrigin.y() < listHeight ? clientOrigin.y() - listHeight - 2 : clientOrigin.y() + clientHeight;
    return QPoint(right - dropWidth, y);
}

void CQorComboBox::showPopup()
{
    // The width must be set before the popup opens; the move comes last because Qt places the list
    // itself while opening it.
    RecalcDropWidth();
    QComboBox::showPopup();
    PlaceDropList();
}

void CQorComboBox::PlaceDropList()
{
    // The monitor that holds the box, not the primary one: a box on a second monitor keeps its list there.
    const QScreen* monitor = screen();
    QWidget* list = view() ? view()->window() : nullptr;
    // When the view has no window of its own, moving would drag the box's whole window along.
    if (!monitor || !list || list == window())
        return;
    const int shown = std::min(count(), maxVisibleItems());
    int listHeight = 0;
    for (int row = 0; row < shown; ++row)
        listHeight += view()->sizeHintForRow(row);
    const std::optional<QPoint> position =
        DropListPosition(monitor->availableGeometry(), mapToGlobal(QPoint(0, 0)), height(), m_dropWidth, listHeight);
    if (position)
        list->move(*position);
}

void CQorComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The selection field of a list-only box shows its entry shortened in the middle, as the list does.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Changes only the copy in the style option; the entry itself keeps its full text.
    GetForceFitText(option.currentText, fontMetrics(), field);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QWidget* CQorComboBox::TooltipWindow()
{
    return Shared().window.data();
}

void CQorComboBox::HideTooltip()
{
    SharedTip& shared = Shared();
    shared.shownFor = nullptr;
    if (shared.window)
        shared.window->hide();
}

void CQorComboBox::HandleOnTimer()
{
    HideTooltip();
}

void CQorComboBox::HandleEditboxMouseOver()
{
    SharedTip& shared = Shared();
    QLineEdit* edit = lineEdit();
    if (!edit || !shared.window)
        return;
    const QString text = edit->text();
    const QMargins margins = edit->textMargins();
    const int room = edit->contentsRect().width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
    // A text that fits needs no tip, and one left up from a longer text or another box goes away.
    if (edit->fontMetrics().horizontalAdvance(text) <= room) {
        HideTooltip();
        return;
    }
    ComboTipWindow& tip = *shared.window;
    const int textWidth = QFontMetrics(tip.font()).horizontalAdvance(text);
    // Two pixels wider on every side than the text and the edit box's height: a text 100 wide over
    // an edit box 20 high gives a tip of 104 by 24, starting at (-2, -2).
    const QRect local = QRect(0, 0, textWidth, edit->height()).adjusted(-2, -2, 2, 2);
    tip.SetText(text);
    tip.setGeometry(QRect(edit->mapToGlobal(local.topLeft()), local.size()));
    shared.shownFor = this;
    tip.show();
    tip.raise();
    // QTimer takes an int, so a delay beyond its range is cut to the largest int instead of
    // turning negative. A tip shown again gets the full time.
    tip.Timer().start(int(std::min<unsigned>(shared.delay, unsigned(std::numeric_limits<int>::max()))));
}

bool CQorComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The box already filters its own edit box; only a hooked one shows the tooltip.
    if (m_hooked && watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::ToolTip: // the pointer rests on the edit box
            HandleEditboxMouseOver();
            // Handled here, so Qt does not show its own tooltip for the edit box as well.
            return true;
        case QEvent::Leave:
        case QEvent::Hide:
            // Another box may own the tip by now, and its tip must stay.
            if (Shared().shownFor == this)
                HideTooltip();
            break;
        default: break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- CQorProgressCtrl ----

CQorProgressCtrl::CQorProgressCtrl(QWidget* parent) : QProgressBar(parent) {}

void CQorProgressCtrl::EnableButtonMode(unsigned message)
{
    // The number is what the parent receives in the MessageEvent after a completed click.
    m_notifyMessage = message;
    m_buttonMode = 1;
}

void CQorProgressCtrl::mousePressEvent(QMouseEvent* event)
{
    if (!m_buttonMode || event->button() != Qt::LeftButton) {
        QProgressBar::mousePressEvent(event);
        return;
    }
    // The press grabs the mouse implicitly, so moves and the release come here wherever the pointer goes.
    m_buttonTracking = 1;
    m_pressedLook = 1;
    update();
}

void CQorProgressCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_buttonMode || event->button() != Qt::LeftButton) {
        QProgressBar::mouseReleaseEvent(event);
        return;
    }
    m_buttonTracking = 0;
    m_pressedLook = 0;
    update();
    // Letting go outside the bar cancels the click. The message is posted, not sent, so this
    // handler has returned before the parent acts on it, even if the parent then destroys the bar.
    if (rect().contains(event->position().toPoint()) && parentWidget())
        QCoreApplication::postEvent(parentWidget(), new MessageEvent(m_notifyMessage, 0, 0));
}

void CQorProgressCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_buttonMode || !m_buttonTracking) {
        QProgressBar::mouseMoveEvent(event);
        return;
    }
    const int inside = rect().contains(event->position().toPoint()) ? 1 : 0;
    // Repainted only when the pointer crosses the edge: dragging out lifts the button, dragging
    // back in presses it again.
    if (inside != m_pressedLook) {
        m_pressedLook = inside;
        update();
    }
}

void CQorProgressCtrl::paintEvent(QPaintEvent* event)
{
    // The bar is painted first so that the edges lie on top of it.
    QProgressBar::paintEvent(event);
    if (!m_buttonMode)
        return;
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    const int right = width() - 1;
    const int bottom = height() - 1;
    // Light at top and left with shadow at bottom and right looks raised; swapping the two makes
    // it look sunk.
    painter.setPen(m_pressedLook ? shadow : light);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(m_pressedLook ? light : shadow);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, 0, right, bottom);
}
