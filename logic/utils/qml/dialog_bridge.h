#pragma once
// The C++ side of a platform dialog that a page's QML dialog shows: a question asks the page to
// open its dialog (openRequested) and waits for the dialog's answer, accept or reject, which
// reaches the question through the event loop. The folder chooser of the settings and the save
// dialog of the missing-files page derive from it.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrane::utils
{

class DialogBridge : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // The folder the dialog shows first: one that exists.
    Q_PROPERTY(QString startFolder READ startFolder NOTIFY openRequested)

public:
    using QObject::QObject;

    // The dialog's answers: the chosen file or folder, or none.
    Q_INVOKABLE void accept(const QUrl &url);
    Q_INVOKABLE void acceptPath(const QString &path);
    Q_INVOKABLE void reject();

    virtual QString startFolder() const;

    // What the program's own chooser (utils/FileChooserDialog.qml) asks of the file system, by
    // local paths: whether one is a folder or exists at all, the folder above one ("" above the
    // root), a path made plain, a name in a folder, and a folder's entries.
    Q_INVOKABLE static bool isFolder(const QString &path);
    Q_INVOKABLE static bool exists(const QString &path);
    Q_INVOKABLE static QString parentFolder(const QString &path);
    Q_INVOKABLE static QString cleanPath(const QString &path); // absolute, without "." and ".."
    Q_INVOKABLE static QString joined(const QString &folder, const QString &name);
    // The folder's entries that are not hidden, folders first, each by name without regard to
    // case: maps of "name", "path" and "folder" (a bool); files only when withFiles.
    Q_INVOKABLE static QVariantList entriesOf(const QString &folder, bool withFiles);
    // Whether a text can be the name of a file in a folder: not empty, no "/", not "." or "..".
    Q_INVOKABLE static bool validFileName(const QString &name);

Q_SIGNALS:
    void openRequested();
    void answered(const QString &path, bool chosen);

protected:
    // Asks the page to open its dialog; an earlier question still open is cancelled. The chosen
    // path, or none when the person cancels.
    QCoro::Task<std::optional<QString>> ask();
};

// A model's own bridge for its page, made when the model was handed no `dialog`: the model owns
// the bridge, `dialog` only lends it. Null when `dialog` was handed in.
template <typename Bridge, typename Dialog>
Bridge *lendOwnBridge(std::shared_ptr<Dialog> &dialog, QObject *owner)
{
    if (dialog)
        return nullptr;
    auto *bridge = new Bridge(owner);
    dialog = std::shared_ptr<Dialog>(bridge, [](Dialog *) {});
    return bridge;
}

} // namespace kestrane::utils
