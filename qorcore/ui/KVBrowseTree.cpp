/*
 * Broadcasts an identification request and builds a three-level tree from the answers as they
 * arrive. Refresh empties the tree and sends the request; ProcessReceivedPacket checks each
 * answer, drops repeats and excess, and hands the rest to AddToTree. A leaf holds only an index
 * into m_answers, so the tree items and that vector must be emptied together. Selection and
 * GetResult both go through IsAcceptable, which follows that index back to the answer.
 */
#include "qorcore/ui/KVBrowseTree.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/ui/BrowseAnswer.h"

#include <QLoggingCategory>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcBrowse, "qor.ui.browse")

constexpr int kIndexRole = Qt::UserRole;

// Packs a pair into one number with the subtype in the high half: type 2, subtype 3 gives 3 *
// 65536 + 2 = 196610.
quint32 pairKey(quint16 type, quint16 subtype)
{
    return quint32(subtype) * 65536u + type;
}

// Siblings sort by their text without regard to letter case, whatever the user's locale.
class BrowseItem : public QTreeWidgetItem
{
public:
    BrowseItem(const QString& text, int index) : QTreeWidgetItem(QStringList{ text }) { setData(0, kIndexRole, index); }
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return text(0).compare(other.text(0), Qt::CaseInsensitive) < 0;
    }
};

// Returns the child with that text, ignoring case, or adds it in sorted place. The index -1 marks
// a branch without an answer, which IsAcceptable refuses.
QTreeWidgetItem* findOrAdd(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0).compare(text, Qt::CaseInsensitive) == 0)
            return parent->child(i);
    auto* item = new BrowseItem(text, -1);
    parent->addChild(item);
    item->setExpanded(true);
    parent->sortChildren(0, Qt::AscendingOrder);
    return item;
}

} // namespace

KVBrowseTree::KVBrowseTree(QWidget* parent, const UdpSettings& settings) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_requestTransmitter.SetSettings(settings);
    m_answerReceiver.SetSettings(settings);
    connect(this, &QTreeWidget::itemSelectionChanged, this,
            GuardedSlot(this, &KVBrowseTree::OnSelectionChanged, "KVBrowseTree: selection"));
}

KVBrowseTree::~KVBrowseTree()
{
    // The receiver was given this tree to notify, so listening ends before the members go.
    m_answerReceiver.StopListening();
}

void KVBrowseTree::SetPorts(quint32 requestPort, quint32 answerPort)
{
    m_requestPort = requestPort;
    m_answerPort = answerPort;
}

void KVBrowseTree::SetPickInfo(const QString& senderAddress, const QString& itemName)
{
    m_pickComputer = senderAddress;
    m_pickName = itemName;
}

void KVBrowseTree::Initialize(quint16 type, quint16 subtype)
{
    m_filterType = m_requestType = type;
    // The sum is cut to 16 bits, so 65535 becomes 0. Initialize(2, 4) requests (2, 5) and accepts
    // only the key 327682.
    m_filterSubtype = m_requestSubtype = quint16(subtype + 1);
    m_returnFilterSet.assign(1, pairKey(m_filterType, m_filterSubtype));
    // Listening starts before the request goes out, so that early answers find an open port.
    InitializeNoRefresh();
    m_filterAnswers = false;
    Refresh();
}

void KVBrowseTree::Initialize(quint16 type, quint16 subtype, const QString& senderAddress, const QString& itemName)
{
    // Set before the refresh, because each answer is compared with the pick as it arrives.
    SetPickInfo(senderAddress, itemName);
    Initialize(type, subtype);
}

bool KVBrowseTree::InitializeNoRefresh()
{
    QString error;
    if (m_answerReceiver.ListenForBroadcasts(m_answerPort, this, error))
        return true;
    qCWarning(lcBrowse).noquote() << "Browse tree: cannot listen on port" << m_answerPort << ":" << error;
    return false;
}

void KVBrowseTree::RefreshAll()
{
    // The filter pair stays as it was, so RefreshFiltered can return to it.
    m_requestType = m_requestSubtype = 0;
    m_filterAnswers = false;
    Refresh();
}

void KVBrowseTree::RefreshFiltered()
{
    m_requestType = m_filterType;
    m_requestSubtype = m_filterSubtype;
    m_filterAnswers = true;
    Refresh();
}

void KVBrowseTree::Refresh()
{
    // The selection goes first, so no selected leaf is left pointing at an erased answer.
    clearSelection();
    m_seenKeys.clear();
    m_answers.clear();
    m_refusedLogged = false;
    clear();
    const CIDRequest request{ qint16(m_requestType), qint16(m_requestSubtype) };
    QString error;
    if (!m_requestTransmitter.BroadcastPacket(request, m_requestPort, error))
        qCInfo(lcBrowse).noquote() << "Browse tree: the request was not broadcast:" << error;
}

void KVBrowseTree::SetBroadcastFilters(quint16 type, quint16 subtype)
{
    // Takes effect at the next RefreshFiltered. Unlike Initialize it adds nothing to the subtype,
    // and it leaves the return filter set alone.
    m_filterType = type;
    m_filterSubtype = subtype;
}

void KVBrowseTree::AddItemToReturnFilterSet(quint16 type, quint16 subtype)
{
    m_returnFilterSet.push_back(pairKey(type, subtype));
}

void KVBrowseTree::ProcessReceivedPacket(CBTPacket& packet, const QString& senderAddress, quint32 senderPort)
{
    CIDResponse response;
    QString why;
    switch (BrowseAnswer::Accept(packet, response, why)) {
    case BrowseAnswer::Check::Other: return;
    case BrowseAnswer::Check::Malformed:
        qCWarning(lcBrowse).noquote() << "Browse tree: an answer from" << senderAddress << senderPort
                                      << "was dropped:" << why;
        return;
    case BrowseAnswer::Check::Answer: break;
    }
    // The key leaves out the job text and the in-use flag, so a later answer differing only in
    // those is a repeat until the next Refresh.
    const QString key = QorFormat(QStringLiteral("{%s,%s,%d,%d,%d}"), senderAddress, response.m_name,
                                  int(quint16(response.m_type)), int(quint16(response.m_version)), response.m_port);
    if (m_seenKeys.contains(key))
        return;
    // Answers hidden by the filter still use up a key but no m_answers entry. With filtering off
    // both grow together and the answer limit of 1000 is met first.
    if (m_seenKeys.size() >= kMaxSeenKeys || int(m_answers.size()) >= kMaxAnswers) {
        if (!m_refusedLogged)
            qCWarning(lcBrowse).noquote() << "Browse tree: too many answers; the rest of this refresh is dropped";
        m_refusedLogged = true;
        return;
    }
    m_seenKeys.append(key);
    AddToTree(response, senderAddress);
}

bool KVBrowseTree::InFilterSet(const CIDResponse& response) const
{
    const quint32 key = pairKey(quint16(response.m_type), quint16(response.m_version));
    return std::find(m_returnFilterSet.begin(), m_returnFilterSet.end(), key) != m_returnFilterSet.end();
}

void KVBrowseTree::AddToTree(const CIDResponse& response, const QString& senderAddress)
{
    const bool acceptable = InFilterSet(response) && response.m_unavailable == 0;
    if (m_filterAnswers && !acceptable)
        return;
    // Taken before the push, this is the new entry's position; it stays valid when the leaves are
    // sorted.
    const int index = int(m_answers.size());
    m_answers.push_back({ response, senderAddress });

    QTreeWidgetItem* computer =
        findOrAdd(invisibleRootItem(), QorFormat(QStringLiteral("%s (%s)"), response.m_computer, senderAddress));
    QTreeWidgetItem* job = findOrAdd(computer, response.m_extra);
    // These two types also show the port: name "A" with port 1500 reads "A  :1500:".
    const bool numbered = response.m_type == 2 || response.m_type == 5;
    const QString text =
        numbered ? QorFormat(QStringLiteral("%s  :%d:"), response.m_name, response.m_port) : response.m_name;
    auto* leaf = new BrowseItem(text, index);
    if (acceptable) {
        QFont font = leaf->font(0);
        font.setBold(true);
        leaf->setFont(0, font);
    }
    job->addChild(leaf);
    leaf->setExpanded(true);
    job->sortChildren(0, Qt::AscendingOrder);
    // The leaf must be in the tree before it can become current. Selecting it runs
    // OnSelectionChanged, which drops it again if it is not acceptable; among several acceptable
    // matches the last to arrive stays selected.
    if (senderAddress.compare(m_pickComputer, Qt::CaseInsensitive) == 0
        && response.m_name.compare(m_pickName, Qt::CaseInsensitive) == 0)
        setCurrentItem(leaf);
}

bool KVBrowseTree::IsAcceptable(const QTreeWidgetItem* item) const
{
    if (!item)
        return false;
    const int index = item->data(0, kIndexRole).toInt();
    if (index < 0 || index >= int(m_answers.size()))
        return false;
    const CIDResponse& response = m_answers[size_t(index)].response;
    // Checked against the filter set as it is now, so changing the set changes what can be picked
    // without a refresh, though the bold type stays as it was.
    return InFilterSet(response) && response.m_unavailable == 0;
}

void KVBrowseTree::OnSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // Clearing raises the signal again; the nested call finds nothing selected and stops there.
    if (!selected.isEmpty() && !IsAcceptable(selected.front()))
        clearSelection();
}

// Leaves the three outputs untouched when it returns 0.
int KVBrowseTree::GetResult(QString& senderAddress, qint32& number, QString& itemName) const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty() || !IsAcceptable(selected.front()))
        return 0;
    // IsAcceptable has already checked that the index is in range.
    const Answer& answer = m_answers[size_t(selected.front()->data(0, kIndexRole).toInt())];
    senderAddress = answer.senderAddress;
    number = answer.response.m_port;
    itemName = answer.response.m_name;
    return 1;
}
