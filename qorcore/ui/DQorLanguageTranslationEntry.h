/*
 * Carries a phrase in and its edited translation out through two public strings that the caller
 * fills before showing it.
 */
#pragma once
#include <QDialog>

// One English phrase and its translation.
class DQorLanguageTranslationEntry : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21015, IDC_ENGLISH = 8048, IDC_TRANSLATION = 8049 };
    explicit DQorLanguageTranslationEntry(QWidget* parent = nullptr);

    QString m_english;
    QString m_translation;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};
