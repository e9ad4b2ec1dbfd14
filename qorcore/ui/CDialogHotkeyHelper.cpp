#include "qorcore/ui/CDialogHotkeyHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace {

std::mutex& RegistryLock()
{
    static std::mutex m;
    return m;
}

std::vector<QPointer<QWidget>>& Dialogs()
{
    static std::vector<QPointer<QWidget>> dialogs;
    return dialogs;
}

// Looks at every key press once: a real key press reaches the window before Qt hands it on to the focused widget
// and its parents, so only the window's copy is examined.
class HotkeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                CDialogHotkeyHelper::DispatchKey(key->key(), key->modifiers().testFlag(Qt::ControlModifier));
        }
        return false;
    }
};

bool& FilterInstalled()
{
    static bool installed = false;
    return installed;
}

} // namespace

void CDialogHotkeyHelper::Init(QWidget* dialog)
{
    if (!dialog)
        return;
    std::lock_guard<std::mutex> guard(RegistryLock());
    Dialogs().emplace_back(dialog);
    if (!FilterInstalled() && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(new HotkeyFilter(QCoreApplication::instance()));
        FilterInstalled() = true;
    }
}

bool CDialogHotkeyHelper::Remove(QWidget* dialog)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& dialogs = Dialogs();
    for (auto it = dialogs.begin(); it != dialogs.end(); ++it)
        if (*it == dialog && dialog) {
            dialogs.erase(it);
            return true;
        }
    return false;
}

CDialogHotkeyHelper::HotKey CDialogHotkeyHelper::ParseCaption(const QString& caption)
{
    HotKey hotKey;
    const qsizetype open = caption.lastIndexOf(QLatin1Char('['));
    const qsizetype close = caption.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || open > close)
        return hotKey;
    QString text = caption.mid(open + 1, close - open - 1).trimmed().toUpper();
    static const QString kControl = QStringLiteral("CTRL+");
    if (text.size() >= 5 && text.startsWith(kControl)) {
        hotKey.control = true;
        text = text.mid(kControl.size()).trimmed();
    }
    // One plain key only: "F3", "S", "DEL"; anything with modifiers of its own or several keys is no hot key.
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (text.isEmpty() || sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return HotKey{};
    hotKey.key = sequence[0].key();
    return hotKey;
}

int CDialogHotkeyHelper::DispatchKey(int key, bool controlDown)
{
    std::vector<QPointer<QWidget>> dialogs;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        dialogs = Dialogs();
    }
    int pressed = 0;
    for (const QPointer<QWidget>& dialog : dialogs) {
        if (!dialog || !dialog->isVisible())
            continue;
        // A hidden or disabled button was taken out of reach on purpose; its key must not reach it either.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled() || button->window() != dialog)
                continue;
            const HotKey hotKey = ParseCaption(button->text());
            if (hotKey.key == 0 || hotKey.key != key || hotKey.control != controlDown)
                continue;
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            ++pressed;
            break;
        }
    }
    return pressed;
}
