#pragma once
// A tree of check boxes whose checks spread: a change reaches the item's children and, when it unchecks, its
// parents; a family whose children all end up with one check gives its parent that check; shift-click checks a
// range of leaves. Every change the user makes posts the parent's change message.
//
// Items have a check box when they were given a check state (SetCheckState). The tree, not the view, inverts a
// box, so that the rules always see the check as it was before the user's change, by mouse and by key alike.
#include <QTreeWidget>

class SelectionTreeCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SelectionTreeCtrl(QWidget* parent = nullptr);

    // Message posted to the parent (both parameters 0) after every change of a check; 0 posts nothing.
    void SetChangeMessage(unsigned message) { m_changeMessage = message; }
    unsigned GetChangeMessage() const { return m_changeMessage; }
    void SetPropagateChecks(bool on) { m_propagateChecks = on; }
    void SetRangeSelect(bool on) { m_rangeSelect = on; }

    // Inverts the check, posts the change message and returns the new state.
    int ToggleCheck(QTreeWidgetItem* item);
    // Gives the item a box, checked or not; false for no item.
    int SetCheckState(QTreeWidgetItem* item, int checked);
    // 1 checked, 0 unchecked, -1 no check box.
    int GetCheckState(const QTreeWidgetItem* item) const;
    // True when ancestor is the item itself or one of its parents.
    static int IsChildNodeOf(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor);
    // Deletes every child of the item.
    static void ClearTreeBranch(QTreeWidgetItem* item);

    // The spreading rules, each as the user's change applies it.
    void SetTreeCheckBoxes(QTreeWidgetItem* item, int state);
    void SetParentCheckBoxes(QTreeWidgetItem* item, int state);
    void SetChildrenCheckBoxes(QTreeWidgetItem* item, int state);
    void RangeSelect(QTreeWidgetItem* item, int state);
    void CheckParentCheckBox(QTreeWidgetItem* item);

    // The item whose check box lies at a point of the viewport, or null.
    QTreeWidgetItem* ClickCheck(const QPoint& viewportPos) const;

signals:
    // After every change of a check, with the change message.
    void checksChanged();

protected:
    // Called before the spreading rules of every change the user makes.
    virtual void OnItemChecked(QTreeWidgetItem* item, const int& newState);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UserChange(QTreeWidgetItem* item, bool byClick, Qt::KeyboardModifiers modifiers);
    void PostChange();

    unsigned m_changeMessage = 0;
    bool m_propagateChecks = true;
    bool m_rangeSelect = true;
    // Shift, as held during the user's change being handled.
    bool m_shiftDown = false;
};
