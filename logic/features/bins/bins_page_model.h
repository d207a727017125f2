#pragma once
// The face of the bins list: the live bins of the current project that the signed-in user may
// read, as a grid of cards that open a bin's page.
//
// It keeps one BinsCubit per (project, user): a new one when either changes, the replaced one
// closed, none while no project is chosen or nobody is signed in.

#include "features/bins/bins_cubit.h"
#include "features/navigation/navigator.h"
#include "features/projects/project.h"
#include "utils/qml/keyed_list_model.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kestrane::state
{
class ChangeNotifier;
}

namespace kestrane::bins
{

// The bins of the grid. Roles: id, name, thumbnailUrl.
class BinListModel : public utils::RecordListModel<Bin>
{
    Q_OBJECT
public:
    explicit BinListModel(QObject *parent = nullptr);
};

// Reaches QML as BinsPageModel (features/browser/bins_qml.h).
class BinsPageModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The failure's text while the state is Failed.
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QAbstractItemModel *bins READ binsModel CONSTANT)
    // The cells' aspect ratio, with two decimals.
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)

public:
    enum class State { Initial, Empty, Loaded, Failed };
    Q_ENUM(State)

    struct Sources {
        std::function<projects::Project()> project;
        state::ChangeNotifier *projectChanges = nullptr;
        std::function<QString()> userId;
        state::ChangeNotifier *userChanges = nullptr;
        repositories::IBinsRepository *repository = nullptr;
        std::shared_ptr<navigation::INavigator> navigator;
    };

    explicit BinsPageModel(Sources sources, QObject *parent = nullptr);
    ~BinsPageModel() override;

    State state() const { return m_state; }
    QString error() const { return m_error; }
    BinListModel *bins() const { return m_bins; }
    QAbstractItemModel *binsModel() const { return m_bins; }
    double aspectRatio() const { return m_aspectRatio; }
    // The state holder now serving (none while no project is chosen).
    BinsCubit *cubit() const { return m_cubit.get(); }

    // Goes to the bin's page.
    Q_INVOKABLE void openBin(const QString &binId);

Q_SIGNALS:
    void stateChanged();
    void aspectRatioChanged();

private:
    void follow();
    void readState();

    Sources m_sources;
    std::unique_ptr<BinsCubit> m_cubit;
    BinListModel *m_bins;
    State m_state = State::Initial;
    QString m_error;
    double m_aspectRatio = 0;
    QString m_projectId;
};

} // namespace kestrane::bins
