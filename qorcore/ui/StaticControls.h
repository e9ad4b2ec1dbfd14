#pragma once
// Static text and indicator controls of the toolkit:
// - CMouseAction: a label that notices the pointer, carries a tooltip, can be dragged with the right mouse button
//   and drawn transparent; CForceFitStatic shows its text shortened in the middle, in its own colours.
// - CTransparentStatic: text without a background, optionally shortened in the middle.
// - CSevereWarningTextBox: a flashing red and orange box with large pulsing text.
// - TrafficLightStaticCtrl and SmallTrafficLightStaticCtrl: a green, yellow or red light that tells a window about
//   every change.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

class MessageWindow;
class QFontMetrics;
class QRubberBand;

// The text shortened in the middle to fit the width: the first n characters, the indicator and the last n, for
// the largest n whose result is narrower than the width. A text that fits, or one for which even n = 1 does not,
// comes back whole. width(text) measures a text in pixels.
QString ShortenTextInMiddle(const QString& text, const QString& indicator, int width,
                            const std::function<int(const QString&)>& measure);

class CMouseAction : public QLabel
{
    Q_OBJECT
public:
    explicit CMouseAction(QWidget* parent = nullptr);
    ~CMouseAction() override;

    // An empty text is ignored.
    void SetToolTipText(const QString& text, int activate = 1);
    void ActivateTooltip(int activate);
    void DeleteToolTip();
    QString GetToolTipText() const { return m_toolTipText; }
    bool IsToolTipActive() const { return m_toolTipActive; }

    void SetMoveable(int moveable) { m_moveable = moveable; }
    int IsMoveable() const { return m_moveable; }
    void SetTransparent(int transparent);
    int IsTransparent() const { return m_transparentMode; }
    int IsHovering() const { return m_hoverActive; }
    void SetWindowName(const QString& name) { m_windowName = name; }
    QString GetWindowName() const { return m_windowName; }

    static QString LongToStr(long value);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    int m_moveActive = 0;
    int m_hoverTracking = 0;
    int m_hoverActive = 0;
    int m_moveable = 0;
    int m_transparentMode = 0;
    bool m_toolTipActive = false;
    bool m_rubberBandMove = false;
    QPoint m_lastPoint;      // where the pointer entered or the right button went down (parent coordinates)
    QPoint m_startTopLeft;   // the control's position when the right button went down
    QString m_windowName;
    QString m_toolTipText;
    QRubberBand* m_band = nullptr;
};

class CForceFitStatic : public CMouseAction
{
    Q_OBJECT
public:
    explicit CForceFitStatic(QWidget* parent = nullptr);
    explicit CForceFitStatic(const QString& text, QWidget* parent = nullptr);

    // The whole text is also the tooltip, so that it shows in full on hover.
    void SetWindowTextW(const QString& text);
    QString GetShownText() const { return m_shownText; }
    void SetIndicatorText(const QString& indicator);
    QString GetIndicatorText() const { return m_indicatorText; }
    void SetTextColor(const QColor& colour);
    void SetBkColor(const QColor& colour);
    void SetDefaultTextColor();
    void SetDefaultBkColor();
    QColor GetTextColor() const { return m_textColor; }
    QColor GetBkColor() const { return m_bkColor; }
    int RedrawWindow();
    // The text as it is drawn in that rectangle with the control's font.
    QString FittedText(const QRect& rectangle, const QString& text) const;
    void DrawTextW(QPainter& painter, const QRect& rectangle, const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_indicatorText = QStringLiteral(" [...] ");
    QString m_shownText;
    QColor m_textColor;
    QColor m_bkColor;
};

class CTransparentStatic : public QLabel
{
    Q_OBJECT
public:
    explicit CTransparentStatic(QWidget* parent = nullptr);
    explicit CTransparentStatic(const QString& text, QWidget* parent = nullptr);

    void SetForceFit(int forceFit);
    int GetForceFit() const { return m_forceFit; }
    void SetIndicatorText(const QString& indicator);
    // Clears the old text from the parent's background before the new one is drawn.
    void SetWindowTextW(const QString& text);
    // The text as it is drawn.
    QString DrawnText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_forceFit = 0;
    QString m_indicatorText = QStringLiteral(" [...] ");
};

// The pulse that all flashing boxes share, so that several boxes flash in step.
struct SevereWarningPulse
{
    int counter = 0;
    int step = 1;
    bool flash = false;

    // The text colour of this paint, and the pulse moved on.
    QColor NextTextColour();
    // The background of this paint: red, orange, red, ... alternating.
    QColor NextBackground();
};

class CSevereWarningTextBox : public QWidget
{
    Q_OBJECT
public:
    explicit CSevereWarningTextBox(QWidget* parent = nullptr);
    ~CSevereWarningTextBox() override;

    void SetShownText(const QString& text);
    QString GetShownText() const { return m_shownText; }
    static constexpr int kTimerMilliseconds = 50;
    static SevereWarningPulse& SharedPulse();

signals:
    // After each paint of the box.
    void Painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_shownText;
    QFont m_bigFont;
    QTimer m_timer;
};

class TrafficLightStaticCtrl : public QLabel
{
    Q_OBJECT
public:
    // Bitmap resources of the lights.
    enum : unsigned {
        kGreenLarge = 21001, kGreenAdmLarge = 21002, kGreenAdmSmall = 21003, kGreenSmall = 21004,
        kRedLarge = 21005, kRedSmall = 21006, kYellowLarge = 21007, kYellowSmall = 21008,
    };

    explicit TrafficLightStaticCtrl(QWidget* parent = nullptr);
    TrafficLightStaticCtrl(int width, int height, QWidget* parent = nullptr);
    ~TrafficLightStaticCtrl() override;

    // Each shows a light; false when its bitmap cannot be loaded (the previous light stays).
    virtual bool GnLt();
    virtual bool GnLtADM();
    virtual bool YlLt();
    virtual bool RdLt();
    bool IsRed() const { return m_redShown; }
    unsigned GetCurrentBitmapID() const { return m_currentBitmapId; }
    // Every light call, also one that changes nothing, posts the message (both parameters 0) to the window.
    void NotifyOnChange(MessageWindow* window, unsigned message);

    // The pictures the toolkit draws for the lights (LoadBitmapResource hands them out); null for other numbers.
    static QPixmap DefaultBitmap(unsigned id);

protected:
    TrafficLightStaticCtrl(int width, int height, bool redShown, QWidget* parent);
    bool SetBitmap(unsigned id);
    // The resource numbers of green, green (administrator), yellow and red at this control's size.
    virtual unsigned GreenId() const { return kGreenLarge; }
    virtual unsigned GreenAdmId() const { return kGreenAdmLarge; }
    virtual unsigned YellowId() const { return kYellowLarge; }
    virtual unsigned RedId() const { return kRedLarge; }

private:
    bool ShowLight(unsigned id, bool red);

    int m_lightWidth;
    int m_lightHeight;
    unsigned m_currentBitmapId = 0;
    std::map<unsigned, QPixmap> m_loadedBitmaps;
    bool m_redShown;
    QPointer<MessageWindow> m_notifyWindow;
    unsigned m_notifyMessage = 0;
};

class SmallTrafficLightStaticCtrl : public TrafficLightStaticCtrl
{
    Q_OBJECT
public:
    explicit SmallTrafficLightStaticCtrl(QWidget* parent = nullptr);
    SmallTrafficLightStaticCtrl(int width, int height, QWidget* parent = nullptr);

protected:
    unsigned GreenId() const override { return kGreenSmall; }
    unsigned GreenAdmId() const override { return kGreenAdmSmall; }
    unsigned YellowId() const override { return kYellowSmall; }
    unsigned RedId() const override { return kRedSmall; }
};
