#pragma once
// The QML face of the page paddings (utils/adaptive_padding.h): the singleton LayoutMetrics
// of the module "Kestrane".

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kestrane::utils
{

class LayoutMetrics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double adaptivePaddingValue(double screenWidth) const;
    // {left, top, right, bottom}
    Q_INVOKABLE QVariantMap getAdaptivePadding(double screenWidth) const;
    Q_INVOKABLE double singleColumnWidth(double availableWidth, double maxWidth) const;
    // The columns of a grid of picture cards for the available width.
    Q_INVOKABLE int gridColumns(double availableWidth) const;
};

} // namespace kestrane::utils
