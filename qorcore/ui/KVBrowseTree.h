#pragma once
// A tree of the programs on the network that answer an identification broadcast, grouped by computer and job,
// from which the user picks one. A request goes to the request port; answers come back, on this thread's event
// loop, to the answer port, where the tree listens from Initialize on. Every Refresh asks anew.
//
// Only acceptable answers can be picked: their identity pair is in the return filter set and they are not in
// use. With filtering on, nothing else is shown either; with it off, the rest is listed but not selectable.
// Answers come from anyone on the network: they are checked (BrowseAnswer), and one Refresh takes a bounded
// number of them.
#include "qorcore/link/services/BroadcastTools.h"

#include <QStringList>
#include <QTreeWidget>
#include <vector>

class KVBrowseTree : public QTreeWidget, public CBTNotify
{
    Q_OBJECT
public:
    static constexpr quint32 kRequestPort = 1500;
    static constexpr quint32 kAnswerPort = 1501;
    // Answers kept, and answer keys remembered, per Refresh.
    static constexpr int kMaxAnswers = 1000;
    static constexpr int kMaxSeenKeys = 4000;

    // The settings give the address the tree listens on and where its requests go.
    explicit KVBrowseTree(QWidget* parent = nullptr, const UdpSettings& settings = UdpSettings::Defaults());
    ~KVBrowseTree() override;

    // Before Initialize: the ports, 0 for the answer port listening on a free one.
    void SetPorts(quint32 requestPort, quint32 answerPort);
    // The port the tree listens on; 0 when it does not listen.
    quint16 GetListenPort() const { return m_answerReceiver.GetPort(); }

    void SetPickInfo(const QString& senderAddress, const QString& itemName);
    // Asks for (type, subtype + 1), accepts that pair alone, shows every answer, starts listening and refreshes.
    void Initialize(quint16 type, quint16 subtype);
    void Initialize(quint16 type, quint16 subtype, const QString& senderAddress, const QString& itemName);
    // Starts listening for answers; false when that failed (logged, not shown).
    bool InitializeNoRefresh();
    void RefreshAll();
    void RefreshFiltered();
    // Forgets every answer and broadcasts a new request.
    void Refresh();
    void SetBroadcastFilters(quint16 type, quint16 subtype);
    void ClearReturnFilterSet() { m_returnFilterSet.clear(); }
    void AddItemToReturnFilterSet(quint16 type, quint16 subtype);
    // The selected answer's sender address, number and item name, and 1; 0 when no acceptable leaf is selected.
    int GetResult(QString& senderAddress, qint32& number, QString& itemName) const;

    int AnswerCount() const { return int(m_answers.size()); }

    void ProcessReceivedPacket(CBTPacket& packet, const QString& senderAddress, quint32 senderPort) override;

private:
    struct Answer
    {
        CIDResponse response;
        QString senderAddress;
    };

    void AddToTree(const CIDResponse& response, const QString& senderAddress);
    bool InFilterSet(const CIDResponse& response) const;
    bool IsAcceptable(const QTreeWidgetItem* item) const;
    void OnSelectionChanged();

    quint16 m_filterType = 0;
    quint16 m_filterSubtype = 0;
    quint16 m_requestType = 0;
    quint16 m_requestSubtype = 0;
    QString m_pickComputer;
    QString m_pickName;
    std::vector<quint32> m_returnFilterSet;
    bool m_filterAnswers = true;
    std::vector<Answer> m_answers;
    QStringList m_seenKeys;
    bool m_refusedLogged = false;
    quint32 m_requestPort = kRequestPort;
    quint32 m_answerPort = kAnswerPort;
    CBTTransmitter m_requestTransmitter;
    CBTReceiver m_answerReceiver;
};
