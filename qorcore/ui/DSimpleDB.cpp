/*
 * Edits a SimpleDB through a plain list of its items' summaries. The buttons work directly on the
 * store, and after a change FillList() rebuilds the whole list, so a row number equals a store
 * index. New and copied items stay owned by the dialog until their editor is accepted, and only
 * then go into the store. Run() wraps construction, the modal loop and fetching the result.
 */
#include "qorcore/ui/DSimpleDB.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/FancyList.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include "platform/Prompts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

DSimpleDB::DSimpleDB(SimpleDB& store, bool selectMode, int value, QWidget* parent)
    : QDialog(parent), m_store(store), m_selectMode(selectMode), m_result(value)
{
    setObjectName(QStringLiteral("DSimpleDB"));
    setWindowTitle(QStringLiteral("Database Items"));
    m_list = dialogkit::WithId(new FancyList(this), IDC_LIST);
    m_list->setMinimumSize(300, 220);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderHidden(true);
    m_list->InsertColumn(0, QString());
    auto* add = dialogkit::Button(this, IDC_ADD, QStringLiteral("Add"));
    auto* edit = dialogkit::Button(this, IDC_EDIT, QStringLiteral("Edit"));
    auto* copy = dialogkit::Button(this, IDC_COPY, QStringLiteral("Copy"));
    m_select = dialogkit::Button(this, IDC_SELECT, QStringLiteral("Select"));
    auto* remove = dialogkit::Button(this, IDC_DELETE, QStringLiteral("Delete"));
    auto* removeAll = dialogkit::Button(this, IDC_DELETE_ALL, QStringLiteral("Delete All"));
    auto* done = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Done"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : { add, edit, copy, m_select, remove, removeAll })
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(done);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, GuardedSlot(this, &DSimpleDB::OnAdd, "DSimpleDB: OnAdd"));
    connect(edit, &QPushButton::clicked, this, GuardedSlot(this, &DSimpleDB::OnEdit, "DSimpleDB: OnEdit"));
    connect(copy, &QPushButton::clicked, this, GuardedSlot(this, &DSimpleDB::OnCopy, "DSimpleDB: OnCopy"));
    connect(m_select, &QPushButton::clicked, this, GuardedSlot(this, &DSimpleDB::OnSelect, "DSimpleDB: OnSelect"));
    connect(remove, &QPushButton::clicked, this, GuardedSlot(this, &DSimpleDB::OnDelete, "DSimpleDB: OnDelete"));
    connect(removeAll, &QPushButton::clicked, this,
            GuardedSlot(this, &DSimpleDB::OnDeleteAll, "DSimpleDB: OnDeleteAll"));
    // Rejecting leaves m_result as it is, so leaving by "Done" without having pressed "Select"
    // returns the value passed in.
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    // A double click does the same as the Edit button, and it too acts on the selected row.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this] { CallHandler(lcQorEventLoop, "DSimpleDB: edit", [this] { OnEdit(); }); });
}

int DSimpleDB::Run(SimpleDB& store, bool selectMode, int value)
{
    // The dialog lives on the stack and exec() blocks, so the store needs to outlive only this
    // call. The return value of exec() is not needed, because ResultIndex() carries the outcome.
    DSimpleDB dialog(store, selectMode, value);
    dialogkit::UseLanguageFont(dialog, IDD);
    dialog.exec();
    return dialog.ResultIndex();
}

void DSimpleDB::showEvent(QShowEvent* event)
{
    // Done once, on the first show, so a later show neither translates the captions again nor
    // refills the list and loses the selection.
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        m_select->setVisible(m_selectMode);
        FillList();
    }
    QDialog::showEvent(event);
}

void DSimpleDB::FillList()
{
    // Emptying first keeps rows and store indices aligned after an insertion or deletion in the
    // middle.
    m_list->DeleteAllItems();
    for (int i = 0; i < m_store.GetSize(); ++i)
        m_list->InsertItem(i, m_store.GetAt(i)->GetSummary(), DWORD(i));
}

int DSimpleDB::SelectedIndex() const
{
    // The row serves as the index; it is checked against the store as well, so callers get either
    // a valid index or -1.
    DWORD row = 0;
    if (!m_list->GetSingleSelection(row) || !m_store.ValidateIndex(int(row)))
        return -1;
    return int(row);
}

void DSimpleDB::OnAdd()
{
    // The pointer frees the new item if the user cancels its editor.
    std::unique_ptr<SimpleDBItem> item(m_store.New());
    // The suggested number is the item count plus one: with 3 items in the store the new one is
    // named with 4.
    item->SetName(QorFormat(QStringLiteral("%s %d"), item->GetTypeString(), m_store.GetSize() + 1));
    if (!item->Properties())
        return;
    // release() hands ownership to the store, so the item must not be touched through this pointer
    // afterwards.
    m_store.Add(item.release());
    FillList();
}

void DSimpleDB::OnEdit()
{
    const int index = SelectedIndex();
    // The editor works on the stored item itself; the list is rebuilt only if the edit was
    // accepted, since the summary may have changed.
    if (index >= 0 && m_store.GetAt(index)->Properties())
        FillList();
}

void DSimpleDB::OnCopy()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    std::unique_ptr<SimpleDBItem> copy(m_store.New());
    *copy = *m_store.GetAt(index);
    copy->SetName(copy->GetName() + QorLang[QStringLiteral(" (copy)")]);
    if (!copy->Properties())
        return;
    // The copy lands right below its source: copying index 2 inserts at 3 and moves the later
    // items down by one.
    m_store.InsertAt(index + 1, copy.release());
    FillList();
}

void DSimpleDB::OnDelete()
{
    const int index = SelectedIndex();
    if (index < 0)
        return;
    m_store.DeleteAt(index);
    FillList();
}

void DSimpleDB::OnDeleteAll()
{
    // The count sits between two separately translated pieces, so 5 items read "Delete all 5
    // items?" in English, followed by the second line.
    const QString question = QorFormat(QStringLiteral("%s %d %s"), QorLang[QStringLiteral("Delete all")],
                                       m_store.GetSize(), QorLang[QStringLiteral("items?\nAre you sure?")]);
    // Any answer other than Yes leaves the store untouched.
    if (dialogkit::MessageText(question, Prompt::MB_YESNO | Prompt::MB_ICONQUESTION) != Prompt::IDYES)
        return;
    m_store.Clear();
    FillList();
}

void DSimpleDB::OnSelect()
{
    m_result = SelectedIndex();
    if (m_result < 0) {
        dialogkit::Message(QStringLiteral("Please make a selection."), Prompt::MB_OK);
        // The dialog stays open so that the user can pick a row and try again.
        return;
    }
    accept();
}
