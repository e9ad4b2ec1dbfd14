#pragma once
// Drop-down lists for the dialogs of instrument interfaces that offer names the measuring host keeps:
// CollectionNamePicker its collections, GroupNamePicker its groups (the host's containers). Each opening of the
// list asks the host afresh through the interface's process base, so the list is never stale; the user-interface
// thread waits for the answer (at most five seconds) under the wait cursor. Fresh entries replace the edit text
// with the first name, so a list closed without a choice puts back the text the box held when it was opened.
// When the host does not answer, an error entry is added to what the list already held.
//
// Opening the list is OnDropdown; a choice (mouse, Enter) ends it with OnSelectDone; a list closed any other way
// (Escape, a click elsewhere) ends it with OnSelectCancel. All of it runs on the user-interface thread.
#include <QComboBox>
#include <QStringList>
#include <functional>
#include <optional>

class KVInstBase;

class HostNamePicker : public QComboBox
{
    Q_OBJECT
public:
    static constexpr double kHostTimeoutSeconds = 5.0;

    ~HostNamePicker() override;

    // The process that talks to the host; not owned. Without one the list opens as it is and nothing is asked.
    void SetInstBase(KVInstBase& instBase) { m_instBase = &instBase; }
    KVInstBase* GetInstBase() const { return m_instBase; }
    // How long an opening waits for the host's answer.
    void SetHostTimeout(double seconds) { m_timeoutSeconds = seconds; }

    void OnDropdown();
    void OnSelectDone();
    void OnSelectCancel();

    int IsDropActive() const { return m_dropActive; }
    const QString& GetSavedText() const { return m_savedText; }
    // The least width of the dropped list set by the last answer (0 before one).
    int GetDroppedWidth() const { return m_droppedWidth; }

    // The dropped list's width for these entries: the widest text, a frame edge on either side and a scroll bar.
    static int DroppedWidthFor(const QStringList& entries, const std::function<int(const QString&)>& measure,
                               int edgeWidth, int scrollBarWidth);

    void showPopup() override;
    void hidePopup() override;

protected:
    HostNamePicker(KVInstBase* instBase, QWidget* parent);

    // Asks the host for the names; none when no answer came in time.
    virtual std::optional<QStringList> FetchNames(KVInstBase& instBase, double timeoutSeconds) = 0;
    // The entry added when the host did not answer, in English (translated when added).
    virtual QString UnavailableText() const = 0;

private:
    void ShowNames(const QStringList& names);
    QString WindowText() const;
    void SetWindowText(const QString& text);

    int m_dropActive = 0;
    QString m_savedText;
    KVInstBase* m_instBase = nullptr;
    double m_timeoutSeconds = kHostTimeoutSeconds;
    int m_droppedWidth = 0;
    bool m_fetching = false;
};

class CollectionNamePicker : public HostNamePicker
{
    Q_OBJECT
public:
    explicit CollectionNamePicker(QWidget* parent = nullptr) : HostNamePicker(nullptr, parent) {}
    explicit CollectionNamePicker(KVInstBase& instBase, QWidget* parent = nullptr) : HostNamePicker(&instBase, parent)
    {
    }

protected:
    std::optional<QStringList> FetchNames(KVInstBase& instBase, double timeoutSeconds) override;
    QString UnavailableText() const override;
};

class GroupNamePicker : public HostNamePicker
{
    Q_OBJECT
public:
    explicit GroupNamePicker(QWidget* parent = nullptr) : HostNamePicker(nullptr, parent) {}
    explicit GroupNamePicker(KVInstBase& instBase, QWidget* parent = nullptr) : HostNamePicker(&instBase, parent) {}

protected:
    std::optional<QStringList> FetchNames(KVInstBase& instBase, double timeoutSeconds) override;
    QString UnavailableText() const override;
};
