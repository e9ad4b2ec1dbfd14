#pragma once
// Two small controls for the dialogs of the system's programs:
// - CQorComboBox: a combo box whose drop-down list is widened to fit its longest entry and kept on the screen,
//   whose entries that are too wide are shortened in the middle around " [...] ", and whose edit box shows its whole
//   text in a tooltip window when the text is wider than the box.
// - CQorProgressCtrl: a progress bar that can also act as a push button: pressed and released inside, it posts a
//   message chosen by the owner to its parent window.
// Both live on the user-interface thread.
#include <QComboBox>
#include <QProgressBar>
#include <QStringList>
#include <functional>
#include <optional>

class QFontMetrics;

class CQorComboBox : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int kDefaultMaxDropWidth = 512;
    static const QString kShortenIndicator; // " [...] "

    explicit CQorComboBox(QWidget* parent = nullptr);
    ~CQorComboBox() override;

    // Whether the edit box shows the tooltip; read once, when the control is prepared (PreSubclassWindow).
    void SetToolTip(int enabled);
    int GetToolTip() const { return m_tooltipEnabled; }
    // How long the tooltip stays up, for every combo box of the process (5000 ms to begin with).
    static void SetTooltipDelay(unsigned milliseconds);
    static unsigned GetTooltipDelay();

    // Prepares the control once; called by the first show when the owner has not called it. Hooks the edit box
    // for the tooltip when the tooltip is enabled and the combo box is editable by then.
    void PreSubclassWindow();

    // Widens the drop-down list to fit the entries, up to the maximum width; nothing when the box is wide enough.
    void RecalcDropWidth();
    int GetDropWidth() const { return m_dropWidth; }
    int GetMaxDropWidth() const { return m_maxDropWidth; }

    // Shortens the text in the middle to fit the rectangle's width; true when it changed the text.
    static bool GetForceFitText(QString& text, const QFontMetrics& metrics, const QRect& rectangle);
    static bool GetForceFitText(QString& text, const std::function<int(const QString&)>& measure, int width);

    // The width the drop-down list needs: the widest entry plus a scroll bar, plus the width of "0", capped.
    static int DropWidthFor(const QStringList& entries, const std::function<int(const QString&)>& measure,
                            int scrollBarWidth, int maxWidth);
    // Where the widened list goes so that it stays on the monitor's work area: null when it fits where it is.
    // clientOrigin is the box's top-left on the screen; listHeight the height of the visible entries.
    static std::optional<QPoint> DropListPosition(const QRect& workArea, const QPoint& clientOrigin,
                                                  int clientHeight, int dropWidth, int listHeight);

    // The tooltip window all combo boxes share (null while no combo box exists).
    static QWidget* TooltipWindow();
    // Shows the tooltip for the edit box when its text is wider than the box; hides it otherwise.
    void HandleEditboxMouseOver();
    // The tooltip's time is up: it is hidden.
    static void HandleOnTimer();

    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InstallHookForEditbox();
    void PlaceDropList();
    static void HideTooltip();

    int m_tooltipEnabled = 1;
    int m_maxDropWidth = kDefaultMaxDropWidth;
    int m_dropWidth = 0;
    bool m_prepared = false;
    bool m_hooked = false;
};

class CQorProgressCtrl : public QProgressBar
{
    Q_OBJECT
public:
    explicit CQorProgressCtrl(QWidget* parent = nullptr);

    // Makes the bar a button that posts the message (a MessageEvent, both parameters 0) to its parent on a click.
    // There is no way back.
    void EnableButtonMode(unsigned message);
    bool IsButtonMode() const { return m_buttonMode != 0; }
    bool IsTracking() const { return m_buttonTracking != 0; }
    bool IsPressedLook() const { return m_pressedLook != 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_buttonTracking = 0;
    int m_pressedLook = 0;
    int m_buttonMode = 0;
    unsigned m_notifyMessage = 0;
};
