#pragma once
// The browser's scene search: the user types part of a scene name and picks one of the matching
// scenes (with an empty query, one of the scenes searched before); that scene's clips open.
//
// It starts with the clips state that is already loaded and remembers the clips of every loaded
// state after: the filtered list, so that after a day's clips only that day's scenes are found.
// The clips page of a scene gets the cameras of the remembered clips of that scene, in the order
// they first appear.

#include "features/browser/clips_route.h"
#include "features/browser/clips_state.h"
#include "state/cubit.h"
#include "utils/qml/screen_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kestrane::browser
{

class ZenMode;

class DailiesSearchDelegate : public QObject
{
    Q_OBJECT
    KESTRANE_SCREEN_MODEL
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The scene names to offer, in natural order: matches of the query, or the history when the
    // query is empty.
    Q_PROPERTY(QStringList suggestions READ suggestions NOTIFY suggestionsChanged)
    Q_PROPERTY(bool showsHistory READ showsHistory NOTIFY queryChanged)
    // A scene's clips are open over the search.
    Q_PROPERTY(bool sceneOpen READ sceneOpen NOTIFY sceneOpenChanged)

public:
    struct Sources {
        state::Cubit<ClipsState> *clips = nullptr;
        std::function<void(const Filter &)> filter;
        std::function<bool()> showUncircled;
        // The user settings' search history (most recent first) and its entry.
        std::function<QStringList()> searchHistory;
        std::function<void(const QString &)> addSearchHistoryEntry;
        ZenMode *zenMode = nullptr;
        OpenClipsPage openClips;
    };

    explicit DailiesSearchDelegate(Sources sources, QObject *parent = nullptr);
    ~DailiesSearchDelegate() override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QStringList suggestions() const { return m_suggestions; }
    bool showsHistory() const { return m_query.isEmpty(); }
    bool sceneOpen() const { return m_sceneOpen; }

    // The search page opens: the suggestions of the current query.
    Q_INVOKABLE void refresh();
    // Empties the query.
    Q_INVOKABLE void clear();
    // The user submits the query: the first matching scene opens; false when none matches.
    Q_INVOKABLE bool submit();
    // Opens the clips of the scene; completes when the user comes back.
    Q_INVOKABLE void openScene(const QString &scene);
    QCoro::Task<void> open(QString scene);
    // The back button: the filter is emptied.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void queryChanged();
    void suggestionsChanged();
    void sceneOpenChanged();

private:
    void remember();
    void suggest();

    Sources m_sources;
    ClipList m_clips; // of the latest loaded state
    QString m_query;
    QStringList m_suggestions;
    bool m_sceneOpen = false;
};

} // namespace kestrane::browser
