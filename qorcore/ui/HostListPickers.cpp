#include "qorcore/ui/HostListPickers.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "qorcore/link/process/KVInstBase.h"
#include "qorcore/ui/WaitCursor.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <algorithm>

namespace {

// The names of a list the host sent; none when no answer came. The answer stays the caller's to delete.
std::optional<QStringList> NamesOf(const TextListMessage* answer)
{
    if (!answer)
        return std::nullopt;
    QStringList names;
    for (qint64 i = 0; i < answer->m_texts.GetSize(); ++i)
        names << answer->m_texts.GetAt(i);
    return names;
}

} // namespace

HostNamePicker::HostNamePicker(KVInstBase* instBase, QWidget* parent) : QComboBox(parent), m_instBase(instBase)
{
    // A choice from the list ends the opening; activated comes right after the list has closed.
    connect(this, &QComboBox::activated, this,
            [this] { CallHandler(lcQorEventLoop, "Host list: a choice", [this] { OnSelectDone(); }); });
}

HostNamePicker::~HostNamePicker() = default;

int HostNamePicker::DroppedWidthFor(const QStringList& entries, const std::function<int(const QString&)>& measure,
                                    int edgeWidth, int scrollBarWidth)
{
    int widest = 0;
    for (const QString& entry : entries)
        widest = std::max(widest, measure(entry));
    return widest + 2 * edgeWidth + scrollBarWidth;
}

QString HostNamePicker::WindowText() const
{
    return lineEdit() ? lineEdit()->text() : currentText();
}

void HostNamePicker::SetWindowText(const QString& text)
{
    if (lineEdit()) {
        lineEdit()->setText(text);
        return;
    }
    // A list without an edit box can only show one of its entries.
    const int entry = findText(text, Qt::MatchExactly);
    if (entry >= 0)
        setCurrentIndex(entry);
}

void HostNamePicker::OnDropdown()
{
    if (!m_instBase || m_fetching)
        return;
    m_savedText = WindowText();
    m_dropActive = 1;
    const WaitCursor wait;
    m_fetching = true;
    // The wait serves the event loop: the picker may be gone when it ends, and then nothing of it is touched.
    const QPointer<HostNamePicker> alive(this);
    std::optional<QStringList> names;
    KVInstBase& instBase = *m_instBase;
    const double timeout = m_timeoutSeconds;
    CallHandler(lcQorLink, "Asking the host for a list of names", [&] { names = FetchNames(instBase, timeout); });
    if (!alive)
        return;
    m_fetching = false;
    if (names)
        ShowNames(*names);
    else
        addItem(QorLang[UnavailableText()]);
}

void HostNamePicker::ShowNames(const QStringList& names)
{
    clear();
    addItems(names);
    const QFontMetrics metrics(font());
    m_droppedWidth = DroppedWidthFor(
        names, [&](const QString& text) { return metrics.horizontalAdvance(text); },
        style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this),
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
    // The list is at least this wide and never narrower than the box.
    view()->setMinimumWidth(m_droppedWidth);
}

void HostNamePicker::OnSelectDone()
{
    m_dropActive = 0;
    m_savedText.clear();
}

void HostNamePicker::OnSelectCancel()
{
    if (m_dropActive && !m_savedText.isEmpty())
        SetWindowText(m_savedText);
    m_dropActive = 0;
}

void HostNamePicker::showPopup()
{
    // A click on the box while it waits for the host must not open the list over the wait.
    if (m_fetching)
        return;
    const QPointer<HostNamePicker> alive(this);
    OnDropdown();
    if (alive)
        QComboBox::showPopup();
}

void HostNamePicker::hidePopup()
{
    QComboBox::hidePopup();
    // Whether the list closed with a choice is known only once the box has announced it (activated follows the
    // close): the cancel is decided after that, and a choice has ended the opening by then.
    if (m_dropActive)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_dropActive)
                    OnSelectCancel();
            },
            Qt::QueuedConnection);
}

// ---- CollectionNamePicker ----

std::optional<QStringList> CollectionNamePicker::FetchNames(KVInstBase& instBase, double timeoutSeconds)
{
    return NamesOf(instBase.GetCollectionList(timeoutSeconds).get());
}

QString CollectionNamePicker::UnavailableText() const
{
    return QStringLiteral("** Unable to obtain collection list from KV");
}

std::optional<QStringList> GroupNamePicker::FetchNames(KVInstBase& instBase, double timeoutSeconds)
{
    return NamesOf(instBase.GetContainerList(timeoutSeconds).get());
}

QString GroupNamePicker::UnavailableText() const
{
    return QStringLiteral("** Unable to obtain list from KV");
}
