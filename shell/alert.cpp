/*
 * Turns an AlertContent into a QMessageBox, runs it in a nested event loop and maps the clicked
 * button back to its place in the list. Timers and other events still arrive during that loop, so
 * m_depth is raised around it and isRunningModal() lets other code hold back.
 */
#include "alert.h"

#include "shell_log.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace kestrane::shell
{

int MessageBoxAlert::runModal(const AlertContent &content)
{
    // A QMessageBox is a widget and needs a QApplication. Without one the answer is 0, which
    // matches no button, so confirmQuit() takes it as a refusal.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcShell) << "Cannot show the alert" << content.messageText
                           << "without a QApplication";
        return 0;
    }
    QMessageBox box;
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setWindowModality(Qt::ApplicationModal);
    switch (content.style) {
    case AlertStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case AlertStyle::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(content.messageText);
    box.setInformativeText(content.informativeText);

    // An empty list gives a single OK button, which answers 1000 and also takes Escape.
    const QStringList titles
        = content.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : content.buttons;
    std::vector<QAbstractButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
        // The first button is the default one; a button titled "Cancel" answers Escape, as
        // does the only button of a single-button alert.
        const bool cancel = titles[i] == QStringLiteral("Cancel");
        QPushButton *button = box.addButton(titles[i],
            i == 0 ? QMessageBox::AcceptRole
                   : (cancel ? QMessageBox::RejectRole : QMessageBox::ActionRole));
        if (i == 0)
            box.setDefaultButton(button);
        if (cancel || titles.size() == 1)
            box.setEscapeButton(button);
        buttons.push_back(button);
    }

    // A count, not a flag: an alert opened inside another's loop makes it 2, and closing the inner
    // one leaves 1, so isRunningModal() stays true.
    struct ModalScope {
        int &depth;
        explicit ModalScope(int &d)
            : depth(d)
        {
            ++depth;
        }
        ~ModalScope() { --depth; }
    };
    {
        ModalScope modal(m_depth);
        box.exec();
    }

    // With Quit and Cancel, a click on Cancel or Escape finds index 1 and returns 1001.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return kAlertFirstButtonReturn + int(i);
    }
    return 0;
}

} // namespace kestrane::shell
