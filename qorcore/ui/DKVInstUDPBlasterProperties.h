#pragma once
// The properties of a point stream: what is streamed (points, frames, in which frame, with the instrument's time)
// and where to (the subnet or one computer, and the port).
#include "qorcore/link/process/KVInstUDPBlaster.h"

#include <QDialog>
#include <QString>

class QorDataExchange;

class DKVInstUDPBlasterProperties : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21036,
        IDC_POINTS = 8126,
        IDC_FRAMES = 8127,
        IDC_INSTRUMENT = 8129,
        IDC_WORKING = 8130,
        IDC_WORLD = 8131,
        IDC_HOST = 8132,
        IDC_PORT = 8141,
        IDC_TIME_STAMP = 8154,
        IDC_BROADCAST = 8159,
        IDC_SINGLE = 8160,
        IDC_SEND_TO_LABEL = 8161,
        IDC_HOST_LABEL = 8162,
        IDC_PORT_LABEL = 8163
    };

    explicit DKVInstUDPBlasterProperties(QWidget* parent = nullptr);

    // Copies the blaster's values in; after OK, CopyTo writes them back.
    void CopyFrom(const KVInstUDPBlaster& blaster);
    void CopyTo(KVInstUDPBlaster& blaster) const;
    // Reads the controls and enables them to suit: the destination only when something is streamed, the host
    // only for a single destination; choosing the subnet empties the host.
    void UpdateEnabling();
    // Shows the dialog for the blaster; true (with the values written back) when closed with OK.
    static bool Edit(KVInstUDPBlaster& blaster);

    int m_points = 0;
    int m_frames = 0;
    int m_frameOfReference = 1;
    int m_timeStamp = 0;
    QString m_host;
    unsigned int m_port = KVInstUDPBlaster::kDefaultPort;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);
    bool IsBroadcast() const;

    bool m_initialised = false;
};
