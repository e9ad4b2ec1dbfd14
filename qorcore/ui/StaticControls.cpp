/*
 * Provides label-like controls: one with tooltips and dragging by the right mouse button, a
 * coloured and a transparent one that can shorten their text, a flashing warning box and a traffic
 * light. The two shortening controls share ShortenTextInMiddle and DrawFlags, so text is measured
 * under the same rules as it is drawn. Setters store state and schedule a repaint, and the paint
 * handlers work out the fitted text afresh from the current size. The warning boxes share one
 * pulse that moves on with each paint, while the traffic light keeps the pictures it has loaded.
 */
#include "qorcore/ui/StaticControls.h"

#include "platform/MessageWindow.h"
#include "qorcore/ui/BitmapResources.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>

// Keeps equally many characters from both ends and puts the indicator between them. With every
// character 1 wide, "abcdefgh", "..." and width 7 give "a...h": n = 1 measures 5, while n = 2
// measures 7 and is refused, because a candidate must be narrower than the width. The whole text
// may be exactly as wide.
QString ShortenTextInMiddle(const QString& text, const QString& indicator, int width,
                            const std::function<int(const QString&)>& measure)
{
    if (measure(text) <= width)
        return text;
    QString fitted;
    // Candidates only grow, so the first that does not fit ends the search.
    for (qsizetype n = 1; 2 * n < text.size(); ++n) {
        const QString candidate = text.left(n) + indicator + text.right(n);
        if (measure(candidate) >= width)
            break;
        fitted = candidate;
    }
    // When not even one character from each end fits, the full text is returned, so a caller can
    // get a result wider than the width it asked for.
    return fitted.isEmpty() ? text : fitted;
}

namespace {

int DrawFlags(const QLabel& label, const QString& text)
{
    int flags = int(label.alignment());
    // The flag makes tabs advance to tab stops, which changes the width, so it has to count in
    // measuring as well as in drawing.
    if (text.contains(QLatin1Char('\t')))
        flags |= Qt::TextExpandTabs;
    if (label.textFormat() == Qt::PlainText || !label.text().contains(QLatin1Char('&')))
        flags |= Qt::TextHideMnemonic;
    return flags;
}

} // namespace

// ---- CMouseAction

CMouseAction::CMouseAction(QWidget* parent) : QLabel(parent)
{
}

CMouseAction::~CMouseAction() = default;

void CMouseAction::SetToolTipText(const QString& text, int activate)
{
    // Empty text is ignored and the earlier tip stays; DeleteToolTip is the way to remove it.
    if (text.isEmpty())
        return;
    m_toolTipText = text;
    ActivateTooltip(activate);
}

void CMouseAction::ActivateTooltip(int activate)
{
    if (m_toolTipText.isEmpty())
        return;
    // Switching the tip off clears only the widget's tooltip. The text is kept, so a later call
    // can switch it on again.
    m_toolTipActive = activate != 0;
    setToolTip(m_toolTipActive ? m_toolTipText : QString());
}

void CMouseAction::DeleteToolTip()
{
    m_toolTipText.clear();
    m_toolTipActive = false;
    setToolTip(QString());
}

void CMouseAction::SetTransparent(int transparent)
{
    m_transparentMode = transparent;
    // The parent's background shows through wherever the control paints nothing.
    setAutoFillBackground(!transparent && autoFillBackground());
    // Stops Qt from erasing the area before painting, so the parent's pixels stay visible.
    setAttribute(Qt::WA_NoSystemBackground, transparent != 0);
    update();
}

QString CMouseAction::LongToStr(long value)
{
    return QString::number(value);
}

void CMouseAction::enterEvent(QEnterEvent* event)
{
    m_hoverTracking = 1;
    if (parentWidget())
        m_lastPoint = mapToParent(event->position().toPoint());
    // Repaints only when the hover begins, not when a further enter event arrives during it.
    if (!m_hoverActive)
        update();
    m_hoverActive = 1;
    // Shows the tip at once, without the delay Qt applies to a widget's ordinary tooltip.
    if (m_toolTipActive && !m_toolTipText.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), m_toolTipText, this);
    QLabel::enterEvent(event);
}

void CMouseAction::leaveEvent(QEvent* event)
{
    m_hoverTracking = 0;
    m_hoverActive = 0;
    // repaint() draws immediately, so the hover flags have to be cleared before it.
    repaint();
    QLabel::leaveEvent(event);
}

void CMouseAction::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_moveable && !m_moveActive && parentWidget()) {
        m_moveActive = 1;
        // Taken in the parent's coordinates, because the control's own coordinates shift with it
        // while it is dragged.
        m_lastPoint = mapToParent(event->position().toPoint());
        m_startTopLeft = pos();
        // Ctrl is read once, at the press, and decides between moving and redrawing for the whole
        // drag.
        m_rubberBandMove = event->modifiers() & Qt::ControlModifier;
        if (m_rubberBandMove) {
            // With Ctrl the user draws the control's new rectangle from its top-left corner.
            if (!m_band)
                m_band = new QRubberBand(QRubberBand::Rectangle, parentWidget());
            m_band->setGeometry(QRect(pos(), QSize()));
            m_band->show();
        }
    }
    QLabel::mousePressEvent(event);
}

void CMouseAction::mouseMoveEvent(QMouseEvent* event)
{
    if (m_moveActive) {
        // The offset is always counted from the press, so steps do not add up rounding or lost
        // events. A control at (100, 50), pressed at (110, 60) and dragged to (130, 65), goes to
        // (120, 55). In band mode normalized() lets the rectangle be drawn up or to the left as
        // well.
        const QPoint at = mapToParent(event->position().toPoint());
        if (m_rubberBandMove && m_band)
            m_band->setGeometry(QRect(m_startTopLeft, at).normalized());
        else
            move(m_startTopLeft + (at - m_lastPoint));
    }
    QLabel::mouseMoveEvent(event);
}

void CMouseAction::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_moveActive) {
        m_moveActive = 0;
        if (m_rubberBandMove && m_band) {
            const QRect band = m_band->geometry();
            m_band->hide();
            // A band without area, as after a click with no movement, leaves the control's
            // geometry alone.
            if (band.width() > 0 && band.height() > 0)
                setGeometry(band);
        }
        update();
    }
    QLabel::mouseReleaseEvent(event);
}

void CMouseAction::moveEvent(QMoveEvent* event)
{
    QLabel::moveEvent(event);
    if (m_transparentMode && parentWidget())
        parentWidget()->update(QRect(event->oldPos(), size())); // what showed through must be drawn again
}

// ---- CForceFitStatic

CForceFitStatic::CForceFitStatic(QWidget* parent) : CForceFitStatic(QString(), parent)
{
}

CForceFitStatic::CForceFitStatic(const QString& text, QWidget* parent) : CMouseAction(parent)
{
    // The default colours are read from the palette once, here; a later palette change shows only
    // after the SetDefault calls are made again.
    SetDefaultTextColor();
    SetDefaultBkColor();
    SetWindowTextW(text);
}

void CForceFitStatic::SetWindowTextW(const QString& text)
{
    // The text is kept twice: paintEvent draws m_shownText, while the label's own text serves
    // QLabel and DrawFlags. The full text also becomes the tooltip, so a shortened one can still
    // be read.
    m_shownText = text;
    setText(text);
    SetToolTipText(text);
    RedrawWindow();
}

void CForceFitStatic::SetIndicatorText(const QString& indicator)
{
    m_indicatorText = indicator;
    RedrawWindow();
}

void CForceFitStatic::SetTextColor(const QColor& colour)
{
    if (colour == m_textColor)
        return;
    m_textColor = colour;
    RedrawWindow();
}

void CForceFitStatic::SetBkColor(const QColor& colour)
{
    if (colour == m_bkColor)
        return;
    m_bkColor = colour;
    RedrawWindow();
}

void CForceFitStatic::SetDefaultTextColor()
{
    SetTextColor(palette().color(QPalette::WindowText));
}

void CForceFitStatic::SetDefaultBkColor()
{
    SetBkColor(palette().color(QPalette::Button));
}

int CForceFitStatic::RedrawWindow()
{
    // Only schedules the paint, so several changes in a row can end in a single redraw; the result
    // is always 1.
    update();
    return 1;
}

QString CForceFitStatic::FittedText(const QRect& rectangle, const QString& text) const
{
    const QFontMetrics metrics(font());
    const int flags = DrawFlags(*this, text);
    return ShortenTextInMiddle(text, m_indicatorText, rectangle.width(), [&](const QString& candidate) {
        // The empty rectangle sets no limit, so this is the natural width of the candidate under
        // the drawing flags.
        return metrics.boundingRect(QRect(), flags, candidate).width();
    });
}

void CForceFitStatic::DrawTextW(QPainter& painter, const QRect& rectangle, const QString& text) const
{
    painter.drawText(rectangle, DrawFlags(*this, text), FittedText(rectangle, text));
}

void CForceFitStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background is filled even for empty text, which wipes the text shown before.
    painter.fillRect(rect(), m_bkColor);
    if (m_shownText.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(m_textColor);
    painter.setBackground(m_bkColor);
    DrawTextW(painter, contentsRect(), m_shownText);
}

// ---- CTransparentStatic

CTransparentStatic::CTransparentStatic(QWidget* parent) : CTransparentStatic(QString(), parent)
{
}

CTransparentStatic::CTransparentStatic(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAutoFillBackground(false);
    // The control paints only its text; without this attribute Qt would erase the parent's picture
    // beneath it first.
    setAttribute(Qt::WA_NoSystemBackground);
}

void CTransparentStatic::SetForceFit(int forceFit)
{
    m_forceFit = forceFit;
    update();
}

void CTransparentStatic::SetIndicatorText(const QString& indicator)
{
    m_indicatorText = indicator;
    update();
}

void CTransparentStatic::SetWindowTextW(const QString& text)
{
    // The control never erases its own background, so the parent must redraw this area or the old
    // text would show under the new one.
    if (parentWidget())
        parentWidget()->update(geometry());
    setText(text);
}

QString CTransparentStatic::DrawnText() const
{
    // Without force-fit the text is returned whole, and paintEvent may wrap it instead.
    if (!m_forceFit)
        return text();
    const QFontMetrics metrics(font());
    const int flags = DrawFlags(*this, text());
    return ShortenTextInMiddle(text(), m_indicatorText, contentsRect().width(), [&](const QString& candidate) {
        return metrics.boundingRect(QRect(), flags, candidate).width();
    });
}

void CTransparentStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    int flags = DrawFlags(*this, text());
    // A shortened text stays on one line; otherwise the label's own wrapping rule holds.
    if (wordWrap() && !m_forceFit)
        flags |= Qt::TextWordWrap;
    painter.drawText(contentsRect(), flags, DrawnText());
}

// ---- CSevereWarningTextBox

QColor SevereWarningPulse::NextTextColour()
{
    // Counter 0 gives red 255, 1 gives 247 and 10 gives 175. The step turns at 10 and again below
    // 0, where the counter is set back to 0, so the brightest red comes twice in a row at that
    // end.
    const QColor colour((255 - 8 * counter) & 0xFF, 0, 0);
    counter += step;
    if (counter >= 10)
        step = -1;
    if (counter < 0) {
        step = 1;
        counter = 0;
    }
    return colour;
}

QColor SevereWarningPulse::NextBackground()
{
    // Each call flips between orange and red, so a paint must call it exactly once to keep the
    // flashing regular.
    const QColor colour = flash ? QColor(255, 136, 17) : QColor(255, 0, 0);
    flash = !flash;
    return colour;
}

SevereWarningPulse& CSevereWarningTextBox::SharedPulse()
{
    // One pulse serves all boxes, so painting any of them moves the colours on for the others too.
    static SevereWarningPulse pulse; // only touched on the user-interface thread
    return pulse;
}

CSevereWarningTextBox::CSevereWarningTextBox(QWidget* parent) : QWidget(parent)
{
    m_bigFont = font();
    m_bigFont.setPointSize(14);
    // Promises Qt that paintEvent covers every pixel, which its first fillRect over the whole
    // rectangle does; Qt then skips erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(kTimerMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
    m_timer.start();
}

CSevereWarningTextBox::~CSevereWarningTextBox() = default;

void CSevereWarningTextBox::SetShownText(const QString& text)
{
    m_shownText = text;
    update();
}

void CSevereWarningTextBox::paintEvent(QPaintEvent*)
{
    // Qt paints widgets double-buffered already; the picture goes straight into the back buffer.
    SevereWarningPulse& pulse = SharedPulse();
    // The colours advance per paint and not per timer tick, so a repaint for another reason, such
    // as a new text, also moves them on.
    const QColor textColour = pulse.NextTextColour();
    const QColor background = pulse.NextBackground();
    QPainter painter(this);
    painter.fillRect(rect(), background);
    // Leaves a border of 10 pixels in the flashing colour around the black field: a box of 200 by
    // 100 has a field of 180 by 80.
    const QRect inner = rect().adjusted(10, 10, -10, -10);
    painter.fillRect(inner, Qt::black);
    painter.setFont(m_bigFont);
    painter.setPen(textColour);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, m_shownText);
    // The painter is closed before the signal, so directly connected slots run when drawing on
    // this widget has finished.
    painter.end();
    emit Painted();
}

// ---- Traffic lights

QPixmap TrafficLightStaticCtrl::DefaultBitmap(unsigned id)
{
    QColor lamp;
    bool small = false;
    bool administrator = false;
    switch (id) {
    case kGreenLarge: lamp = QColor(0, 200, 0); break;
    case kGreenSmall: lamp = QColor(0, 200, 0); small = true; break;
    case kGreenAdmLarge: lamp = QColor(0, 200, 0); administrator = true; break;
    case kGreenAdmSmall: lamp = QColor(0, 200, 0); administrator = true; small = true; break;
    case kYellowLarge: lamp = QColor(240, 200, 0); break;
    case kYellowSmall: lamp = QColor(240, 200, 0); small = true; break;
    case kRedLarge: lamp = QColor(220, 0, 0); break;
    case kRedSmall: lamp = QColor(220, 0, 0); small = true; break;
    // An unknown id gives a null pixmap, which callers can test with isNull().
    default: return {};
    }
    QImage image(small ? QSize(31, 26) : QSize(55, 47), QImage::Format_RGB32);
    image.fill(QColor(64, 64, 64));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lamp is centred: the large picture has diameter 47 - 10 = 37 at (9, 5), the small one 26
    // - 6 = 20 at (5, 3).
    const int diameter = image.height() - (small ? 6 : 10);
    const QRect lampRect((image.width() - diameter) / 2, (image.height() - diameter) / 2, diameter, diameter);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(lamp);
    painter.drawEllipse(lampRect);
    if (administrator) { // the administrator's green carries a white ring
        painter.setPen(QPen(Qt::white, small ? 2 : 3));
        painter.setBrush(Qt::NoBrush);
        // A quarter of the diameter goes from each side: 37 leaves a ring of 19, and 20 leaves one
        // of 10.
        painter.drawEllipse(lampRect.adjusted(diameter / 4, diameter / 4, -diameter / 4, -diameter / 4));
    }
    painter.end();
    // The lights are 8-bit pictures.
    return QPixmap::fromImage(image.convertToFormat(QImage::Format_Indexed8));
}

TrafficLightStaticCtrl::TrafficLightStaticCtrl(QWidget* parent) : TrafficLightStaticCtrl(50, 50, false, parent)
{
}

TrafficLightStaticCtrl::TrafficLightStaticCtrl(int width, int height, QWidget* parent)
    : TrafficLightStaticCtrl(width, height, false, parent)
{
}

// redShown sets only the recorded state. No picture is loaded here; the control stays empty until
// a light is asked for.
TrafficLightStaticCtrl::TrafficLightStaticCtrl(int width, int height, bool redShown, QWidget* parent)
    : QLabel(parent), m_lightWidth(width), m_lightHeight(height), m_redShown(redShown)
{
    setAlignment(Qt::AlignCenter);
    setFixedSize(m_lightWidth, m_lightHeight);
}

TrafficLightStaticCtrl::~TrafficLightStaticCtrl() = default;

void TrafficLightStaticCtrl::NotifyOnChange(MessageWindow* window, unsigned message)
{
    m_notifyWindow = window;
    m_notifyMessage = message;
}

bool TrafficLightStaticCtrl::SetBitmap(unsigned id)
{
    // Posted before anything is checked, so the window hears of every request, including one for
    // the light already shown and one whose picture cannot be loaded.
    if (m_notifyWindow)
        m_notifyWindow->PostMessage(m_notifyMessage, 0, 0);
    if (id == m_currentBitmapId)
        return true;
    auto loaded = m_loadedBitmaps.find(id);
    if (loaded == m_loadedBitmaps.end()) {
        QPixmap bitmap = LoadBitmapResource(id);
        // A failed load is not remembered, so the next request for this id tries again.
        if (bitmap.isNull())
            return false;
        loaded = m_loadedBitmaps.emplace(id, std::move(bitmap)).first;
    }
    setPixmap(loaded->second);
    // Recorded only once the picture is set; after a failure the id still names the light on
    // display.
    m_currentBitmapId = id;
    return true;
}

bool TrafficLightStaticCtrl::ShowLight(unsigned id, bool red)
{
    const bool shown = SetBitmap(id);
    if (shown) // a light that could not be shown leaves the previous one, and its state, in place
        m_redShown = red;
    return shown;
}

bool TrafficLightStaticCtrl::GnLt()
{
    return ShowLight(GreenId(), false);
}

bool TrafficLightStaticCtrl::GnLtADM()
{
    return ShowLight(GreenAdmId(), false);
}

bool TrafficLightStaticCtrl::YlLt()
{
    return ShowLight(YellowId(), false);
}

bool TrafficLightStaticCtrl::RdLt()
{
    // Of the four lamp calls this is the one that records the red state as true.
    return ShowLight(RedId(), true);
}

// Starts with the red state recorded, unlike the base class's default constructor, although no
// picture is shown yet.
SmallTrafficLightStaticCtrl::SmallTrafficLightStaticCtrl(QWidget* parent)
    : TrafficLightStaticCtrl(30, 30, true, parent)
{
}

SmallTrafficLightStaticCtrl::SmallTrafficLightStaticCtrl(int width, int height, QWidget* parent)
    : TrafficLightStaticCtrl(width, height, true, parent)
{
}
