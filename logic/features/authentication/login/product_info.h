#pragma once
// The product information panel's addresses: six product pictures and the product page on the
// maker's web site, each a setting.
//
// Picture n (1 to 6) is the setting "productInfo.image<n>"; without it, with the local stack
// (KESTRANE_CLOUD_URL set) the picture kestrane-cloud serves at "/product_info/<n>.jpg", else
// "https://brennholt.io/kestrane/images/product-<n>.jpg". The page is the setting
// "productInfo.pageUrl", else "https://brennholt.io/kestrane".

#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrane::authentication
{

inline constexpr int kProductImageCount = 6;

QList<QUrl> productImageUrls();
QUrl productPageUrl();

class ProductInfo : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList images READ images CONSTANT)
    Q_PROPERTY(QUrl pageUrl READ pageUrl CONSTANT)
public:
    using QObject::QObject;
    QVariantList images() const;
    QUrl pageUrl() const { return productPageUrl(); }
    // "More info": opens the product page in the system's browser.
    Q_INVOKABLE void openPage() const;
};

} // namespace kestrane::authentication
