#pragma once
// The platform's folder chooser as the settings ask for it: no initial folder, no title. On screen
// the settings page's QML FolderDialog answers the requests of a QmlFolderDialog; tests hand the
// state holder another IFolderDialog.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrane::settings
{

class IFolderDialog
{
public:
    virtual ~IFolderDialog() = default;
    // The chosen folder's path, or none when the person cancels.
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;
};

class QmlFolderDialog : public QObject, public IFolderDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page's model hands it out")

public:
    using QObject::QObject;
    // A question still open is cancelled when the page goes.
    ~QmlFolderDialog() override;

    // Asks the page to open its dialog; an earlier question still open is cancelled.
    QCoro::Task<std::optional<QString>> chooseFolder() override;

    // The dialog's answers.
    Q_INVOKABLE void accept(const QUrl &folder);
    Q_INVOKABLE void reject();

Q_SIGNALS:
    void openRequested();
    void answered(const QString &path, bool chosen);
};

} // namespace kestrane::settings
