#pragma once
// The bins list's face as the QML type BinsPageModel of the module "Kestrane".

#include "features/bins/bins_page_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kestrane::browser
{

struct BinsPageModelForeign {
    Q_GADGET
    QML_FOREIGN(kestrane::bins::BinsPageModel)
    QML_NAMED_ELEMENT(BinsPageModel)
    QML_UNCREATABLE("The composition root makes the screen models")
};

} // namespace kestrane::browser
