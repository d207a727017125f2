#pragma once
// The typed-name confirmation of a project card's archive, delete and leave: the dialog with its
// texts, and the alert when the answer was not the project's name. Confirmed, it hands the choice
// and the project to whoever asked.

#include "features/projects/project_menu.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace kestrane::projects
{

class ProjectConfirmation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The projects page model holds its confirmation")
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)

public:
    // Hidden, the dialog with the text field, or the alert.
    enum class Stage { None, Asking, Retry };
    Q_ENUM(Stage)

    using Confirmed = std::function<void(MenuChoice, const Project &)>;
    explicit ProjectConfirmation(Confirmed confirmed, QObject *parent = nullptr);

    Stage stage() const;
    QString title() const { return m_asked ? m_asked->title : QString(); }
    QString message() const { return m_asked ? m_asked->message : QString(); }
    QString hint() const { return m_asked ? m_asked->hint : QString(); }
    QString button() const { return m_asked ? m_asked->button : QString(); }

    // Opens the dialog for archive, delete or leave of the project.
    void ask(MenuChoice choice, const Project &project);
    // The dialog's answer: the typed name confirms, any other text shows the alert.
    Q_INVOKABLE void submit(const QString &typed);
    // The dialog's or the alert's Cancel (or a dismissal of the dialog): no.
    Q_INVOKABLE void cancel();
    // The alert's OK: the dialog again, with the same texts.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    struct Asked {
        MenuChoice choice;
        Project project;
        bool retry = false;
        QString title, message, hint, button;
    };

    Confirmed m_confirmed;
    std::optional<Asked> m_asked;
};

} // namespace kestrane::projects
