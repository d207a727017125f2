/*
 * Presents the cubit's missing files as a filtered list with ticks, and lets the ticked ones be
 * ignored or saved as CSV. Three structures carry the state: m_files holds the loaded list,
 * m_shown the indexes into it that pass the filters, and m_ticked the ticked indexes into it. A
 * view row therefore goes through m_shown before it touches a file or a tick. Ignoring takes two
 * steps, handleSelected and then confirmIgnore. Both the ignore call and the save dialog are
 * coroutines that may outlive the model, so they hold guarded pointers.
 */
#include "features/vellix/vellix_missing_files_page_model.h"

#include "async/error_text.h"
#include "async/tasks.h"
#include "logging/logger.h"
#include "state/set_if_changed.h"
#include "utils/loggers.h"
#include "utils/qml/dialog_bridge.h"
#include "utils/size.h"

#include <QStringDecoder>

namespace kestrane::vellix
{
namespace
{

logging::Logger &vellixMissingFilesPageModelLog()
{
    return utils::logger(utils::kVellixMissingFilesPageLogger);
}

// One row of this table describes a column for the view and for filtering; the field name is also
// the key in m_filters. passes picks the value to compare by field name, so a new column needs a
// branch there as well.
struct Column {
    const char *field;
    const char *title;
    bool number;
    int width;
};
const Column kColumns[] = {
    { "file_name", "File Name", false, 500 },
    { "file_size", "File Size", true, 150 },
    { "backup_count", "Backup Count", true, 150 },
    { "backup_destinations", "Backup Destinations", false, 500 },
};

const Column *columnOf(const QString &field)
{
    for (const Column &c : kColumns) {
        if (field == QLatin1String(c.field))
            return &c;
    }
    return nullptr;
}

// The first operator is the one a column starts with, so the order matters: "greater than" for
// numbers, "contains" for text.
QStringList operatorsOf(const Column &c)
{
    if (c.number)
        return { QStringLiteral("greater than"), QStringLiteral("less than"),
            QStringLiteral("equals") };
    return { QStringLiteral("contains"), QStringLiteral("equals") };
}

} // namespace

// Puts one destination on each line. An id that is Base64 of UTF-8 text is shown decoded,
// "TWFzdGVy" as "Master"; any id that fails a check below is shown unchanged, such as "LTO-1".
QString backupDestinationsText(const QStringList &backupIds)
{
    QStringList lines;
    for (const QString &id : backupIds) {
        const auto decoded = QByteArray::fromBase64Encoding(
            id.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        QString text;
        // Qt decodes text without padding and reports no error, so the length is checked
        // separately. An empty result also counts as not encoded.
        bool ok = decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok
            && !decoded.decoded.isEmpty() && id.size() % 4 == 0;
        if (ok) {
            // Stateless, so a character cut off at the end is an error instead of being held back
            // for a next call. hasError is meaningful only after the assignment has run the
            // conversion.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            text = utf8(decoded.decoded);
            ok = !utf8.hasError();
        }
        lines.append(ok ? text : id);
    }
    return lines.join(QLatin1Char('\n'));
}

VellixMissingFilesPageModel::VellixMissingFilesPageModel(Sources sources, QObject *parent)
    : QAbstractListModel(parent)
    , m_sources(std::move(sources))
{
    m_qmlDialog = utils::lendOwnBridge<QmlSaveFileDialog>(m_sources.saveDialog, this);
    // Every column gets a filter with empty text, which lets everything through. This must come
    // before onState below, since that already filters the list.
    for (const Column &c : kColumns)
        m_filters.insert(QLatin1String(c.field), { operatorsOf(c).first(), QString() });
    if (VellixMissingFilesCubit *cubit = m_sources.cubit) {
        m_stateConnection = connect(
            cubit, &state::CubitBase::stateChanged, this, &VellixMissingFilesPageModel::onState);
        // The cubit may have loaded before this model existed, and then no signal would follow, so
        // the current state is read once by hand.
        onState();
    }
}

VellixMissingFilesPageModel::~VellixMissingFilesPageModel()
{
    // Cut here because QObject would drop the connection only after the members that onState uses
    // are destroyed.
    disconnect(m_stateConnection);
}

QString VellixMissingFilesPageModel::title() const
{
    return QStringLiteral("Missing files for project ") + m_sources.projectId;
}

QString VellixMissingFilesPageModel::noAccessText() const
{
    return m_noAccess ? QStringLiteral("You have no access to the files of this project.")
                      : QString();
}

// Takes over a refusal or a loaded list; in the initial state nothing changes and the progress
// stays.
void VellixMissingFilesPageModel::onState()
{
    VellixMissingFilesCubit *cubit = m_sources.cubit;
    if (!cubit)
        return;
    if (cubit->state().is<VellixMissingFilesState::NoAccess>()) {
        m_noAccess = true;
        m_loading = false;
        Q_EMIT loadingChanged();
        return;
    }
    const auto *loaded = cubit->state().as<VellixMissingFilesState::Loaded>();
    if (!loaded)
        return;
    beginResetModel();
    m_files = loaded->missingFiles;
    // Ticks are positions in the old list and would point at other files in the new one. The
    // filters are kept and applied to the new list.
    m_ticked.clear();
    m_shown.clear();
    for (int i = 0; i < m_files.size(); ++i) {
        if (passes(m_files.at(i)))
            m_shown.append(i);
    }
    endResetModel();
    Q_EMIT ticksChanged();
    if (state::setIfChanged(m_loading, false))
        Q_EMIT loadingChanged();
}

int VellixMissingFilesPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant VellixMissingFilesPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    // With m_shown {0, 3}, row 1 is file 3.
    const int source = m_shown.at(index.row());
    const FileInfo &f = m_files.at(source);
    switch (role) {
    case FileNameRole:
        return f.name();
    case FileSizeRole:
        return utils::Size(f.size()).toString();
    case SizeBytesRole:
        return f.size();
    case BackupCountRole:
        return int(f.backupIds().size());
    case BackupDestinationsRole:
        return backupDestinationsText(f.backupIds());
    case TickedRole:
        return m_ticked.contains(source);
    default:
        return {};
    }
}

QHash<int, QByteArray> VellixMissingFilesPageModel::roleNames() const
{
    return { { FileNameRole, "fileName" }, { FileSizeRole, "fileSize" },
        { SizeBytesRole, "sizeBytes" }, { BackupCountRole, "backupCount" },
        { BackupDestinationsRole, "backupDestinations" }, { TickedRole, "ticked" } };
}

QVariantList VellixMissingFilesPageModel::columns() const
{
    QVariantList list;
    for (const Column &c : kColumns) {
        const Filter &f = m_filters.value(QLatin1String(c.field));
        list.append(QVariantMap { { QStringLiteral("field"), QLatin1String(c.field) },
            { QStringLiteral("title"), QLatin1String(c.title) },
            { QStringLiteral("kind"),
                c.number ? QStringLiteral("number") : QStringLiteral("text") },
            { QStringLiteral("width"), c.width }, { QStringLiteral("operators"), operatorsOf(c) },
            { QStringLiteral("operator"), f.op }, { QStringLiteral("filter"), f.text } });
    }
    return list;
}

// A file must pass the filters of all columns; one with empty text is skipped.
bool VellixMissingFilesPageModel::passes(const FileInfo &file) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const Filter &f = it.value();
        if (f.text.isEmpty())
            continue;
        const Column *c = columnOf(it.key());
        if (!c)
            continue;
        if (c->number) {
            bool ok = false;
            // Sizes are compared in bytes and only whole numbers count: "greater than" with "1024"
            // hides a file of exactly 1024 bytes, while "1 kB" does not filter at all.
            const qint64 limit = f.text.trimmed().toLongLong(&ok);
            if (!ok)
                continue; // not a number yet: no filter
            const qint64 value = it.key() == QLatin1String("file_size")
                ? file.size()
                : qint64(file.backupIds().size());
            if ((f.op == QLatin1String("greater than") && !(value > limit))
                || (f.op == QLatin1String("less than") && !(value < limit))
                || (f.op == QLatin1String("equals") && value != limit))
                return false;
        } else {
            const QString value = it.key() == QLatin1String("file_name")
                ? file.name()
                : backupDestinationsText(file.backupIds());
            // Case is ignored for both operators. For destinations the whole joined text is
            // compared, so "equals" with a single name matches only a file with that one
            // destination.
            if (f.op == QLatin1String("equals") ? value.compare(f.text, Qt::CaseInsensitive) != 0
                                                : !value.contains(f.text, Qt::CaseInsensitive))
                return false;
        }
    }
    return true;
}

// Ticks survive a filter change: a hidden file keeps its tick and has it again when it is shown.
// The tick count covers shown files only, so it can change here without any tick being touched.
void VellixMissingFilesPageModel::applyFilters()
{
    beginResetModel();
    m_shown.clear();
    for (int i = 0; i < m_files.size(); ++i) {
        if (passes(m_files.at(i)))
            m_shown.append(i);
    }
    endResetModel();
    Q_EMIT filtersChanged();
    Q_EMIT ticksChanged();
}

void VellixMissingFilesPageModel::setFilter(const QString &field, const QString &text)
{
    // An unknown field must stop here, because operator[] would add it to the map.
    if (!m_filters.contains(field) || m_filters[field].text == text)
        return;
    m_filters[field].text = text;
    applyFilters();
}

void VellixMissingFilesPageModel::setFilterOperator(const QString &field, const QString &op)
{
    const Column *c = columnOf(field);
    if (!c || !operatorsOf(*c).contains(op) || m_filters[field].op == op)
        return;
    m_filters[field].op = op;
    applyFilters();
}

// Toggles the rows as a group: if all of them are ticked they are unticked, otherwise all become
// ticked. With row 0 ticked and row 1 not, the first call ticks both and the second unticks both.
// Rows out of range are passed over.
void VellixMissingFilesPageModel::select(const QVariantList &rows)
{
    QList<int> sources;
    for (const QVariant &r : rows) {
        const int row = r.toInt();
        if (row >= 0 && row < m_shown.size())
            sources.append(m_shown.at(row));
    }
    if (sources.isEmpty())
        return;
    // Decided before any tick changes, so a row given twice is not toggled back.
    bool allTicked = true;
    for (int s : sources)
        allTicked = allTicked && m_ticked.contains(s);
    for (int s : sources) {
        if (allTicked)
            m_ticked.remove(s);
        else
            m_ticked.insert(s);
    }
    // The rows may lie anywhere, so the whole range is announced. It is not empty, as at least one
    // row was valid.
    Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), { TickedRole });
    Q_EMIT ticksChanged();
}

void VellixMissingFilesPageModel::setTicked(int row, bool ticked)
{
    if (row < 0 || row >= m_shown.size())
        return;
    const int s = m_shown.at(row);
    if (ticked == m_ticked.contains(s))
        return;
    if (ticked)
        m_ticked.insert(s);
    else
        m_ticked.remove(s);
    Q_EMIT dataChanged(index(row), index(row), { TickedRole });
    Q_EMIT ticksChanged();
}

// Touches only the shown files; ticks on files hidden by a filter stay as they are.
void VellixMissingFilesPageModel::tickAll(bool ticked)
{
    for (int s : m_shown) {
        if (ticked)
            m_ticked.insert(s);
        else
            m_ticked.remove(s);
    }
    // Without rows the last index would be row -1, which is no valid range.
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), { TickedRole });
    Q_EMIT ticksChanged();
}

// m_ticked.size() would be too large here, since it can include hidden files.
int VellixMissingFilesPageModel::tickedCount() const
{
    int n = 0;
    for (int s : m_shown)
        n += m_ticked.contains(s) ? 1 : 0;
    return n;
}

// An empty list does not count as all ticked, although 0 equals 0.
bool VellixMissingFilesPageModel::allTicked() const
{
    return !m_shown.isEmpty() && tickedCount() == m_shown.size();
}

// Follows the order on screen and leaves out ticked files that a filter hides, so the user acts
// only on what is visible.
QStringList VellixMissingFilesPageModel::tickedKeys() const
{
    QStringList keys;
    for (int s : m_shown) {
        if (m_ticked.contains(s))
            keys.append(ignoreKey(m_files.at(s).name(), m_files.at(s).size()));
    }
    return keys;
}

QString VellixMissingFilesPageModel::tickedCsv() const
{
    QList<std::pair<QString, qint64>> rows;
    for (int s : m_shown) {
        if (m_ticked.contains(s))
            rows.append({ m_files.at(s).name(), m_files.at(s).size() });
    }
    return missingFilesCsv(rows);
}

QString VellixMissingFilesPageModel::confirmTitle() const
{
    return QStringLiteral("Ignore ") + QString::number(m_pendingKeys.size())
        + QStringLiteral(" selected files");
}

QString VellixMissingFilesPageModel::confirmMessage() const
{
    return QString::number(m_pendingKeys.size())
        + QStringLiteral(" files will be ignored. Do you want to continue?");
}

void VellixMissingFilesPageModel::handleSelected()
{
    const QStringList keys = tickedKeys();
    if (keys.isEmpty())
        return;
    // The keys are fixed at this moment: the number in the question and the files ignored later
    // stay the same even if ticks or filters change while it is open.
    m_pendingKeys = keys;
    m_confirming = true;
    Q_EMIT confirmationChanged();
}

void VellixMissingFilesPageModel::cancelIgnore()
{
    if (!m_confirming)
        return;
    m_confirming = false;
    m_pendingKeys.clear();
    Q_EMIT confirmationChanged();
}

void VellixMissingFilesPageModel::confirmIgnore()
{
    if (!m_confirming)
        return;
    QStringList keys = std::move(m_pendingKeys);
    m_pendingKeys.clear();
    // The question is closed before the work starts, so a second confirmation finds m_confirming
    // false and does not send the keys again.
    m_confirming = false;
    Q_EMIT confirmationChanged();
    async::startDetached(ignore(std::move(keys)));
}

QCoro::Task<void> VellixMissingFilesPageModel::ignore(QStringList keys)
{
    // The page may be closed while the call runs, so members are not touched after the co_await
    // without checking self.
    const QPointer<VellixMissingFilesPageModel> self(this);
    const QPointer<VellixMissingFilesCubit> cubit = m_sources.cubit;
    if (!cubit)
        co_return;
    // Taken now because keys is moved away before the error text needs the number.
    const qsizetype count = keys.size();
    try {
        auto ignoring = cubit->ignoreFiles(std::move(keys));
        co_await std::move(ignoring);
    } catch (const std::exception &) {
        const std::exception_ptr error = std::current_exception();
        const QString text = async::describeError(error).text;
        // Logged even when the page is gone; only the notice needs the model.
        vellixMissingFilesPageModelLog().severe(QStringLiteral("Could not ignore %1 files: ").arg(count) + text, error);
        if (self)
            self->setNotice(QStringLiteral("Could not ignore the files: ") + text);
    }
}

void VellixMissingFilesPageModel::downloadSelected()
{
    // The CSV is built before the dialog opens, so it holds the ticks at the time of the click,
    // not those at the time of saving.
    async::startDetached(download(tickedCsv()));
}

QCoro::Task<void> VellixMissingFilesPageModel::download(QString csv)
{
    const QPointer<VellixMissingFilesPageModel> self(this);
    // A shared copy keeps the dialog alive during the wait even if the model is destroyed.
    const std::shared_ptr<ISaveFileDialog> dialog = m_sources.saveDialog;
    std::optional<QString> path;
    {
        auto asking = dialog->askSavePath(QString::fromLatin1(kMissingFilesCsvName));
        path = co_await std::move(asking);
    }
    // No path ends the download without a notice. The coroutine does not suspend again after this,
    // so self is checked only here.
    if (!path || !self)
        co_return;
    try {
        // A failed write ends in a notice, and saved is emitted only after a successful one.
        writeCsvFile(*path, csv);
    } catch (const std::exception &e) {
        vellixMissingFilesPageModelLog().warning(QString::fromUtf8(e.what()));
        self->setNotice(QString::fromUtf8(e.what()));
        co_return;
    }
    Q_EMIT self->saved(*path);
}

void VellixMissingFilesPageModel::setNotice(const QString &text)
{
    // The same text again emits no signal; dismissing clears it, so a repeated failure is
    // announced anew.
    if (state::setIfChanged(m_notice, text))
        Q_EMIT noticeChanged();
}

void VellixMissingFilesPageModel::close()
{
    if (m_sources.navigator)
        m_sources.navigator->goNamed(QStringLiteral("VELLIX"));
}

void VellixMissingFilesPageModel::dismissNotice()
{
    setNotice(QString());
}

} // namespace kestrane::vellix
