#pragma once
// The QML registration of a screen model: a type that QML binds to but never makes, since the
// composition root makes every screen model with its services (see HACKING.md, "How a screen
// gets its services").
//
//     class HelpPageModel : public QObject
//     {
//         Q_OBJECT
//         KESTRANE_SCREEN_MODEL
//         Q_PROPERTY(...)

#include "utils/qml/screen_model.h"

#include <QtQml/qqmlregistration.h>

#define KESTRANE_SCREEN_MODEL                                                                      \
    QML_ELEMENT                                                                                    \
    QML_UNCREATABLE("The composition root makes the screen models")
