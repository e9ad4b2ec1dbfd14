#pragma once
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QBasicTimer>
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// Lists "English" and the stock languages, or names the user's own language file; choosing an entry loads it.
class DQorLanguagePicker : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21042,
        IDC_LIST = 8186,
        IDC_CUSTOM_TITLE = 8187,
        IDC_CUSTOM_FILE = 8189,
        IDC_PROPERTIES = 8188,
        IDC_CLOSE = 8190,
        kRefreshTimer = 101
    };
    explicit DQorLanguagePicker(QorLanguageSupport& table, QWidget* parent = nullptr);

    // Shows what the table has loaded now.
    void Refresh();
    void OnSelectionChanged();
    QListWidget* List() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QorLanguageSupport& m_table;
    bool m_updating = false;
    int m_shownSelection = -1;
    bool m_placed = false;
    QBasicTimer m_timer;
    QListWidget* m_list = nullptr;
    QLabel* m_customTitle = nullptr;
    QLabel* m_customFile = nullptr;
    QPushButton* m_properties = nullptr;
    QPushButton* m_close = nullptr;
};
