#pragma once
// A progress window whose cancel button is pressed as soon as the event loop runs, for tests of waits that a user
// cancels.
#include "qorcore/foundation/QorProgress.h"
#include "qorcore/foundation/QorProgressView.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// A progress view whose cancel button is pressed as soon as the event loop runs.
class CancellingView : public QorProgressView
{
public:
    explicit CancellingView(QorProgress& owner) : m_owner(owner)
    {
        QTimer::singleShot(0, &m_guard, [this] { m_owner.OnCancel(); });
    }
    void SetTitle(const QString& title) override { m_title = title; }
    QString GetTitle() const override { return m_title; }
    void SetMessage(const QString&) override {}
    void SetPosition(int percent) override { m_position = percent; }
    int GetPosition() const override { return m_position; }
    void SetTimeText(const QString&) override {}
    void SetAutoStepping(bool) override {}
    bool IsAutoStepping() const override { return false; }
    void SetSuppressTimeRemaining(int) override {}
    void BringToTop() override {}
    void Activate() override {}
    void SetVisible(bool, bool) override {}

private:
    QorProgress& m_owner;
    QObject m_guard;
    QString m_title;
    int m_position = 0;
};

struct CancellingFactory
{
    CancellingFactory()
    {
        previous = QorProgress::SetViewFactory([](QorProgress& owner) -> std::unique_ptr<QorProgressView> {
            return std::make_unique<CancellingView>(owner);
        });
    }
    ~CancellingFactory() { QorProgress::SetViewFactory(previous); }
    QorProgress::ViewFactory previous;
};

