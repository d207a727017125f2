/*
 * Offers a fixed set of colours and a tooltip delay to QML as properties of a singleton. The
 * getters return literals or maps built from literals, so the values never change and the
 * properties need no change signals. C++ reaches the object through instance() and the QML engine
 * through create(), which hands out the same object.
 */
#pragma once
// The one theme of the application, used for light and dark mode alike: always dark. The
// controls' defaults in theme/qtquickcontrols2.conf repeat its colours.

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace kestrane::theme
{

class KestraneTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QVariantMap primarySwatch READ primarySwatch CONSTANT)
    Q_PROPERTY(QVariantMap accentSwatch READ accentSwatch CONSTANT)
    Q_PROPERTY(int tooltipDelay READ tooltipDelay CONSTANT)
public:
    static KestraneTheme &instance();
    static KestraneTheme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return true; }
    // The digits are alpha, red, green and blue. fromRgba keeps the alpha byte, so without the
    // leading FF the colour would be fully transparent.
    QColor primary() const { return QColor::fromRgba(0xFF00BAE3); }
    QColor accent() const { return QColor::fromRgba(0xFF4DC2E5); }
    QColor background() const { return QColor::fromRgba(0xFF121212); }
    QColor surface() const { return QColor::fromRgba(0xFF121212); }
    QColor error() const { return QColor::fromRgba(0xFFCF6679); }
    QColor onPrimary() const { return Qt::black; }
    QColor onSurface() const { return Qt::white; }
    // Shade number ("50" .. "900") to colour.
    QVariantMap primarySwatch() const;
    // Has only the keys "100", "200", "400" and "700", fewer than primarySwatch().
    QVariantMap accentSwatch() const;
    int tooltipDelay() const { return 1000; }

private:
    // Private, so that the QML engine has to go through create() and cannot construct a second
    // theme.
    KestraneTheme() = default;
};

} // namespace kestrane::theme
