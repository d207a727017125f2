/*
 * Formats an instant through ICU in two steps: a generator turns the skeleton into the locale's
 * pattern, then a formatter applies that pattern.
 */
#include "intl/date_format.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace kestrane::intl
{

std::optional<QString> formatSkeleton(
    qint64 millisecondsSinceEpoch, const QString &skeleton, const QString &localeName)
{
    const QByteArray name = localeName.toUtf8();
    const icu::Locale locale(name.constData());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Checked before the generator is used, since a failed creation may leave no object to call.
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString pattern = generator->getBestPattern(
        icu::UnicodeString(reinterpret_cast<const char16_t *>(skeleton.utf16()), skeleton.size()),
        status);
    icu::SimpleDateFormat format(pattern, locale, status);
    // One check covers both calls above, because ICU functions do nothing once the status passed
    // to them holds a failure.
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString out;
    format.format(UDate(millisecondsSinceEpoch), out);
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

} // namespace kestrane::intl
