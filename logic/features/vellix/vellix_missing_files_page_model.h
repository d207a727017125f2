#pragma once
// The face of the missing-files page: the grid of the files that lack backups (a list model of
// the rows that pass the column filters), their ticks, the ignore button with its confirmation
// and the CSV button with the save dialog. A failed write of the ignore list or of the file is
// shown as a notice.

#include "features/navigation/navigator.h"
#include "features/vellix/missing_files_csv.h"
#include "features/vellix/save_file_dialog.h"
#include "features/vellix/vellix_missing_files_cubit.h"
#include "utils/qml/screen_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kestrane::vellix
{

// The "Backup Destinations" cell: each backup id decoded from Base64 into UTF-8, one per line; an
// id that is no Base64 of UTF-8 text is shown as it is.
QString backupDestinationsText(const QStringList &backupIds);

class VellixMissingFilesPageModel : public QAbstractListModel
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The server refused the list: the text that says so, else empty.
    Q_PROPERTY(QString noAccessText READ noAccessText NOTIFY loadingChanged)
    // Maps {"field", "title", "kind" ("text"/"number"), "width", "operators", "operator",
    // "filter"}: the grid's columns in order.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY filtersChanged)
    Q_PROPERTY(int tickedCount READ tickedCount NOTIFY ticksChanged)
    // Every shown row is ticked (and there is one).
    Q_PROPERTY(bool allTicked READ allTicked NOTIFY ticksChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmationChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmationChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The dialog the page's FileDialog answers (null when the test gave another).
    Q_PROPERTY(kestrane::vellix::QmlSaveFileDialog *saveDialog READ saveDialog CONSTANT)

public:
    enum Role {
        FileNameRole = Qt::UserRole + 1,
        FileSizeRole, // the Size text
        SizeBytesRole,
        BackupCountRole,
        BackupDestinationsRole,
        TickedRole,
    };
    Q_ENUM(Role)

    struct Sources {
        QString projectId;
        QPointer<VellixMissingFilesCubit> cubit;
        // The save dialog; none: a QmlSaveFileDialog of the model's own for the page.
        std::shared_ptr<ISaveFileDialog> saveDialog;
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit VellixMissingFilesPageModel(Sources sources, QObject *parent = nullptr);
    ~VellixMissingFilesPageModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString title() const;
    bool loading() const { return m_loading; }
    QString noAccessText() const;
    QVariantList columns() const;
    int tickedCount() const;
    bool allTicked() const;
    bool confirming() const { return m_confirming; }
    QString confirmTitle() const;
    QString confirmMessage() const;
    QString notice() const { return m_notice; }
    QmlSaveFileDialog *saveDialog() const { return m_qmlDialog; }

    // The column's filter: its text (empty: none) and operator ("contains", "equals" for text;
    // "greater than", "less than", "equals" for numbers).
    Q_INVOKABLE void setFilter(const QString &field, const QString &text);
    Q_INVOKABLE void setFilterOperator(const QString &field, const QString &op);
    // The grid reports a selection: if every one of these shown rows is ticked all of them are
    // unticked, otherwise all are ticked.
    Q_INVOKABLE void select(const QVariantList &rows);
    Q_INVOKABLE void setTicked(int row, bool ticked);
    // The header's box: ticks or unticks every shown row.
    Q_INVOKABLE void tickAll(bool ticked);

    // The ignore keys of the ticked shown rows, in the grid's order.
    QStringList tickedKeys() const;
    // The CSV of the ticked shown rows, in the grid's order.
    QString tickedCsv() const;

    // The ignore button: nothing without a ticked row, else the confirmation.
    Q_INVOKABLE void handleSelected();
    Q_INVOKABLE void confirmIgnore();
    Q_INVOKABLE void cancelIgnore();
    // The CSV button: the save dialog, then the file (nothing when the dialog is cancelled).
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void dismissNotice();
    // Back to the dashboard.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void loadingChanged();
    void filtersChanged();
    void ticksChanged();
    void confirmationChanged();
    void noticeChanged();
    // The file was written (tests).
    void saved(const QString &path);

private:
    struct Filter {
        QString op;
        QString text;
    };
    void onState();
    bool passes(const FileInfo &file) const;
    void applyFilters();
    void setNotice(const QString &text);
    QCoro::Task<void> ignore(QStringList keys);
    QCoro::Task<void> download(QString csv);

    Sources m_sources;
    QmlSaveFileDialog *m_qmlDialog = nullptr;
    bool m_loading = true;
    bool m_noAccess = false;
    QList<FileInfo> m_files; // the state's list
    QList<int> m_shown; // indexes into m_files that pass the filters, in order
    QSet<int> m_ticked; // indexes into m_files
    QMap<QString, Filter> m_filters; // by field
    bool m_confirming = false;
    QStringList m_pendingKeys;
    QString m_notice;
    QMetaObject::Connection m_stateConnection;
};

} // namespace kestrane::vellix
