#pragma once
// What the dialog tests share: a profile folder of their own (placements and remembered answers do not leak
// between tests), scripted message boxes and file choices, and a way to act on a modal dialog once its
// event loop runs.
#include "platform/Prompts.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    void TearDown() override { QorPrompts::Install(std::move(m_previous)); }

    // Runs action on the dialog of type D as soon as one is shown (for a modal dialog: once its exec loop runs).
    // Each pass of the event loop looks again, so nothing depends on how long showing takes.
    template <typename D>
    static void WhenShown(std::function<void(D&)> action)
    {
        QTimer::singleShot(0, [action] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<D*>(window);
                if (dialog && dialog->isVisible() && !dialog->property("qorTestActed").toBool()) {
                    dialog->setProperty("qorTestActed", true);
                    action(*dialog);
                    return;
                }
            }
            WhenShown<D>(action);
        });
    }

    QTemporaryDir m_dir;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};
