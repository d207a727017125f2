/*
 * Creates the single theme object that C++ and QML share, and builds the swatches, which map shade
 * numbers to one base colour at rising opacity.
 */
#include "theme/kestrane_theme.h"

namespace kestrane::theme
{
namespace
{
QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}
} // namespace

KestraneTheme &KestraneTheme::instance()
{
    static KestraneTheme theme;
    return theme;
}

KestraneTheme *KestraneTheme::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function-local static, so the engine must not own it; otherwise the engine
    // could delete memory that was never allocated with new.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QVariantMap KestraneTheme::primarySwatch() const
{
    static const int shades[] = { 50, 100, 200, 300, 400, 500, 600, 700, 800, 900 };
    static const int alphas[] = { 0x19, 0x33, 0x4C, 0x66, 0x7F, 0x99, 0xB2, 0xCC, 0xE5, 0xFF };
    QVariantMap swatch;
    // The arrays are paired by index and need equal lengths: "50" gets alpha 0x19, "900" gets
    // 0xFF, fully opaque.
    for (int i = 0; i < 10; ++i)
        swatch.insert(QString::number(shades[i]), withAlpha(0x00BAE3, alphas[i]));
    return swatch;
}

QVariantMap KestraneTheme::accentSwatch() const
{
    return { { QStringLiteral("100"), withAlpha(0x80CBE9, 0x33) },
        { QStringLiteral("200"), withAlpha(0x80CBE9, 0x4C) },
        { QStringLiteral("400"), withAlpha(0x80CBE9, 0x7F) },
        { QStringLiteral("700"), withAlpha(0x80CBE9, 0xCC) } };
}

} // namespace kestrane::theme
