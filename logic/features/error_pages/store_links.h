#pragma once
// The store pages that the browser-only notices link to, and the product panel they show (the
// singleton StoreLinks of the module "Kestrane").

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kestrane::error_pages
{

// The settings "store.macAppStoreUrl", "store.appStoreUrl" and "store.playStoreUrl".
QUrl macAppStoreUrl();
QUrl appStoreUrl();
QUrl playStoreUrl();

class StoreLinks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl macAppStore READ macAppStore CONSTANT)
    Q_PROPERTY(QUrl appStore READ appStore CONSTANT)
    Q_PROPERTY(QUrl playStore READ playStore CONSTANT)
public:
    using QObject::QObject;
    QUrl macAppStore() const { return macAppStoreUrl(); }
    QUrl appStore() const { return appStoreUrl(); }
    QUrl playStore() const { return playStoreUrl(); }
    // A tap on a store badge: opens the store's page.
    Q_INVOKABLE void open(const QUrl &url) const;
};

} // namespace kestrane::error_pages
