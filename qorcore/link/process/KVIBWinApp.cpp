/*
 * Tracks the process's application object and delays the first-dialog notice until the event loop
 * runs. The dialog's end posts an event holding the interface; event() unpacks it and tells that
 * interface, or GetKVIB's when none was named.
 */
#include "qorcore/link/process/KVIBWinApp.h"

#include "platform/HandlerCall.h"
#include "qorcore/link/transport/LinkLog.h"
#include "qorcore/link/process/KVInstBase.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>

namespace {
std::atomic<KVIBWinApp*> g_current{ nullptr };

class AfterInitDialogEvent : public QEvent
{
public:
    explicit AfterInitDialogEvent(KVInstBase* interface)
        : QEvent(QEvent::Type(KVIBWinApp::kAfterInitDialogEvent)), m_interface(interface)
    {}
    // Not owned: the interface must still exist when the event is delivered.
    KVInstBase* m_interface;
};
} // namespace

KVIBWinApp::KVIBWinApp()
{
    g_current.store(this);
}

KVIBWinApp::~KVIBWinApp()
{
    // Clears the pointer only if it still names this object, so destroying an older instance does
    // not unregister a newer one.
    KVIBWinApp* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

KVIBWinApp* KVIBWinApp::Current()
{
    return g_current.load();
}

void KVIBWinApp::OnInstrumentInterfaceInitDialogEnding(KVInstBase* interface)
{
    QCoreApplication::postEvent(this, new AfterInitDialogEvent(interface));
}

void KVIBWinApp::OnAfterInterfaceInitDialog(KVInstBase* interface)
{
    if (!interface)
        interface = GetKVIB();
    if (interface)
        interface->OnInstrumentInterfaceInitDialogCompleted();
}

bool KVIBWinApp::event(QEvent* e)
{
    if (e->type() == QEvent::Type(kAfterInitDialogEvent)) {
        KVInstBase* interface = static_cast<AfterInitDialogEvent*>(e)->m_interface;
        // The event counts as handled even if the handler fails.
        CallHandler(lcQorLink, "The interface's first dialog notice", [&] { OnAfterInterfaceInitDialog(interface); });
        return true;
    }
    return QObject::event(e);
}
