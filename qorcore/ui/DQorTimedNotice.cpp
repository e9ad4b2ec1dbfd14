/*
 * Builds a small notice window and counts it down one second at a time. The constructor only
 * stores the text and style; Create() applies them, starts the timer and shows the window. Each
 * tick either rewrites the remaining time and restarts the timer or closes the window, which then
 * deletes itself.
 */
#include "qorcore/ui/DQorTimedNotice.h"

#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

DQorTimedNotice::DQorTimedNotice(const QStringList& lines, unsigned seconds, const COLORREF* colour,
                                 const QorFontDescription* font)
    : m_seconds(seconds)
{
    setObjectName(QStringLiteral("DQorTimedNotice"));
    setWindowTitle(QStringLiteral("Notice"));
    // Closing deletes the object, so it must be created with new and not be used by the caller
    // after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& line : lines)
        m_text += line + QLatin1Char('\n');
    if (font) {
        m_font = *font;
        if (colour)
            m_colour = *colour;
    }
    m_textLabel = dialogkit::WithId(new QLabel(QStringLiteral("Notice Text Here"), this), IDC_TEXT);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    m_textLabel->setMinimumSize(480, 200);
    m_remaining = dialogkit::WithId(new QLabel(QStringLiteral("Time Remaining Text Here"), this), IDC_TIME_REMAINING);
    m_remaining->setAlignment(Qt::AlignCenter);
    auto* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    // Closing, rather than just hiding, passes through closeEvent(), which stops the timer.
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textLabel, 1);
    layout->addWidget(m_remaining);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void DQorTimedNotice::Create(QWidget* parent)
{
    // setParent() without flags would turn the dialog into a child embedded in the parent; passing
    // the present flags keeps it a window of its own. It also hides the widget, so show() has to
    // come later.
    if (parent)
        setParent(parent, windowFlags());
    OnInitDialog();
    show();
}

void DQorTimedNotice::OnInitDialog()
{
    // Text and font go in before AutoFit(), which measures the text with the label's current font.
    m_textLabel->setText(m_text);
    if (m_font) {
        m_textLabel->setFont(dialogkit::FontFrom(*m_font, m_textLabel->font()));
        AutoFit();
    }
    if (m_colour)
        dialogkit::SetTextColour(*m_textLabel, *m_colour);
    if (m_seconds > 0) {
        m_remaining->setText(RemainingTimeText());
        m_timer.start(1000, this);
    } else {
        m_remaining->hide();
    }
}

void DQorTimedNotice::AutoFit()
{
    // A large font may need more room than the text field has; the dialog grows around it.
    const QRect needed = m_textLabel->fontMetrics().boundingRect(QRect(0, 0, m_textLabel->minimumWidth(), 100000),
                                                                 Qt::TextWordWrap | Qt::AlignCenter, m_text);
    // The minimum only grows: with 480 x 200, a text needing 450 x 260 gives 480 x 260. The width
    // grows when a single word is too long to wrap.
    if (needed.width() > m_textLabel->minimumWidth() || needed.height() > m_textLabel->minimumHeight())
        m_textLabel->setMinimumSize(std::max(needed.width(), m_textLabel->minimumWidth()),
                                    std::max(needed.height(), m_textLabel->minimumHeight()));
    adjustSize();
}

QString DQorTimedNotice::RemainingTimeText() const
{
    return QorFormat(QStringLiteral("%d %s"), int(m_seconds) - m_elapsed, QorLang[QStringLiteral("Seconds")]);
}

void DQorTimedNotice::OnTimer(int timerId)
{
    m_timer.stop();
    if (timerId != m_nAutoShutdownTimerID)
        return;
    // With 3 seconds the window starts at 3, the ticks show 2 and then 1, and the third tick gives
    // 3 - 3 = 0 and closes it.
    ++m_elapsed;
    if (int(m_seconds) - m_elapsed <= 0) {
        close();
        // Leaving here keeps the timer from being started again on a closed window.
        return;
    }
    m_remaining->setText(RemainingTimeText());
    m_timer.start(1000, this);
}

void DQorTimedNotice::timerEvent(QTimerEvent* event)
{
    // Qt assigns the running timer its own id, so it is matched here and passed on as the fixed id
    // that OnTimer() expects.
    if (event->timerId() == m_timer.timerId())
        OnTimer(m_nAutoShutdownTimerID);
    else
        QDialog::timerEvent(event);
}

void DQorTimedNotice::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    QDialog::closeEvent(event);
}
