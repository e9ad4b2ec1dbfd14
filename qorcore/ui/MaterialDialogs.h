#pragma once
// Editing the user's thermal-expansion materials: one material (name and coefficient) and the whole list with
// add, edit and remove, saved to the material file after each change. Coefficients are kept per degree
// Fahrenheit; with celsius set the dialogs show and take them per degree Celsius.
#include "qorcore/math/CTEMaterial.h"
#include "qorcore/math/CTEMaterialList.h"
#include "qorcore/ui/FancyList.h"

#include <QDialog>
#include <QString>

class QorDataExchange;

class DCTEMaterial : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21027, IDC_NAME = 8078, IDC_CTE = 8079, IDC_CTE_LABEL = 8080 };

    DCTEMaterial(CTEMaterial& material, bool celsius, QWidget* parent = nullptr);

    // Edits a copy of the material; on OK the copy goes back and the result is true.
    static bool Properties(CTEMaterial& material, bool celsius, QWidget* parent = nullptr);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    bool UpdateData(bool save);
    void DoDataExchange(QorDataExchange& dx);

    CTEMaterial& m_material;
    bool m_celsius = false;
    QString m_name;
    double m_cte = 0;
    QString m_label;
    bool m_initialised = false;
};

class DCTEFileEditor : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21028, IDC_LIST = 8081, IDC_ADD = 8082, IDC_REMOVE = 8083, IDC_EDIT = 8087 };

    class MaterialFancyList : public FancyList
    {
    public:
        explicit MaterialFancyList(DCTEFileEditor& editor);

    protected:
        int SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending) override;

    private:
        DCTEFileEditor& m_editor;
    };

    DCTEFileEditor(CTEMaterialList& list, const QString& path, bool celsius, QWidget* parent = nullptr);

    void FillRows();
    void OnAdd();
    void OnEdit();
    void OnRemove();
    MaterialFancyList& List() { return *m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    CTEMaterialList& m_materials;
    QString m_path;
    bool m_celsius = false;
    bool m_initialised = false;
    MaterialFancyList* m_list = nullptr;
};

// Asks for a new material until its name is not blank and not taken (or the user gives up); true when it was
// added to the list.
bool PromptForUserDefinedCTE(CTEMaterialList& list, bool celsius, CTEMaterial& material);
// Shows the list editor on the list and its material file; true when it closed with OK.
bool PopMaterialEditor(CTEMaterialList& list, const QString& path, bool celsius);
