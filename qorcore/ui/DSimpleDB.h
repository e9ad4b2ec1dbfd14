#pragma once
// The "Database Items" dialog of a SimpleDB: lists the items by their summaries and adds, edits, copies and
// deletes them through the items' own editors; in select mode the user also picks one.
#include "qorcore/foundation/SimpleDB.h"

#include <QDialog>

class FancyList;
class QPushButton;

class DSimpleDB : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 21018, IDC_LIST = 8073, IDC_ADD = 8067, IDC_EDIT = 8068, IDC_COPY = 8069, IDC_DELETE = 8070,
        IDC_DELETE_ALL = 8071, IDC_SELECT = 8072
    };

    // With selectMode the "Select" button is shown and result() starts at value.
    DSimpleDB(SimpleDB& store, bool selectMode, int value, QWidget* parent = nullptr);

    // Runs the dialog modally; the selected index, or value when it was closed without a selection. This is the
    // runner SimpleDB::DoDatabaseDialog uses once the toolkit's dialogs are installed.
    static int Run(SimpleDB& store, bool selectMode, int value);

    // The selected index, or the value given (-1 once "Select" was pressed without a selection).
    int ResultIndex() const { return m_result; }

    void FillList();
    void OnAdd();
    void OnEdit();
    void OnCopy();
    void OnDelete();
    void OnDeleteAll();
    void OnSelect();
    FancyList& List() { return *m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The store index of the selected line, or -1.
    int SelectedIndex() const;

    SimpleDB& m_store;
    bool m_selectMode = false;
    int m_result = -1;
    bool m_initialised = false;
    FancyList* m_list = nullptr;
    QPushButton* m_select = nullptr;
};
