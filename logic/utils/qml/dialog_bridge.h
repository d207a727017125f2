#pragma once
// The C++ side of a platform dialog that a page's QML dialog shows: a question asks the page to
// open its dialog (openRequested) and waits for the dialog's answer, accept or reject, which
// reaches the question through the event loop. The folder chooser of the settings and the save
// dialog of the missing-files page derive from it.

#include <QObject>
#include <QString>
#include <QUrl>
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

public:
    using QObject::QObject;

    // The dialog's answers: the chosen file or folder, or none.
    Q_INVOKABLE void accept(const QUrl &url);
    Q_INVOKABLE void reject();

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
