#pragma once
#include "qorcore/foundation/QorLanguageSupport.h"

#include <QDialog>

class QGroupBox;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QorDataExchange;

// The language file in use and the dialog font.
class DQorLangSettings : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21016,
        IDC_BROWSE = 8039,
        IDC_CLEAR = 8040,
        IDC_STANDARD = 8041,
        IDC_EXPANDED = 8042,
        IDC_EDIT_FILE = 8043,
        IDC_NEW = 8044,
        IDC_FONT_NAME = 8045,
        IDC_FONT_SIZE = 8046,
        IDC_CURRENT = 8047,
        IDM_NEW_MENU = 21043,
        ID_EMPTY_LANGUAGE = 24003,
        ID_FIRST_STOCK_LANGUAGE = 24004
    };
    explicit DQorLangSettings(QorLanguageSupport& table, QWidget* parent = nullptr);

    QString m_currentLanguage;
    QString m_fontName;
    int m_fontSize = 8;

    void OnClear();
    void OnBrowse();
    void OnNew();
    void OnEditTranslationFile();
    // The menu under New: "Empty Language File" and one item per stock language (commands from 24004 on).
    QMenu* BuildNewMenu(QWidget* parent);
    // The command chosen from that menu: asks where the new file goes and creates it.
    void OnNewLanguageCommand(int command);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* createTranslationGroup();
    QGroupBox* createFontGroup();
    QHBoxLayout* createButtonRow();
    void Refresh();
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);
    bool AskNewFilePath(QString& path);
    void SetFont(const QString& name, int size);

    QorLanguageSupport& m_table;
    QPushButton* m_editFile = nullptr;
    QPushButton* m_new = nullptr;
};
