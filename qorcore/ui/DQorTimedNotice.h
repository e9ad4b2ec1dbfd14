#pragma once
// A notice that closes itself after a count-down of whole seconds (or stays until OK with 0 seconds). Modeless:
// it deletes itself once its window is closed.
#include "qorcore/foundation/QorUserPrompter.h"

#include <QBasicTimer>
#include <QDialog>
#include <QStringList>
#include <optional>

class QLabel;

class DQorTimedNotice : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21039, IDC_TEXT = 8145, IDC_TIME_REMAINING = 8146 };
    static constexpr int m_nAutoShutdownTimerID = 9876;

    // The colour counts only when a font is given too.
    DQorTimedNotice(const QStringList& lines, unsigned seconds, const COLORREF* colour = nullptr,
                    const QorFontDescription* font = nullptr);

    // Shows the notice modeless and starts its count-down.
    void Create(QWidget* parent = nullptr);

    // One tick of the count-down timer: the window goes once the seconds have run out.
    void OnTimer(int timerId);
    QString RemainingTimeText() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void AutoFit();

    QString m_text;
    unsigned m_seconds = 0;
    int m_elapsed = 0;
    std::optional<QorFontDescription> m_font;
    std::optional<COLORREF> m_colour;
    QBasicTimer m_timer;
    QLabel* m_textLabel = nullptr;
    QLabel* m_remaining = nullptr;
};
