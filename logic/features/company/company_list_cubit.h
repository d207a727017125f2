#pragma once
// The common part of the holders that follow one live list of the signed-in user's company (its
// projects, its users) for a table: on every change of the company the list of the new company is
// followed and the previous one dropped; each list received is filtered by the search text (in
// lower case), sorted, and emitted as loaded with the company, the sort column, the direction, the
// search text and the selection.
//
// While the user has no company (the id "") nothing is asked of the cloud: the state is loaded
// with an empty list. A change to another company shows loading until the new company's first
// list, never the previous company's list under the new company.

#include "async/stream.h"
#include "change_notifiers/current_company.h"
#include "features/company/company_list_state.h"
#include "state/cubit.h"

#include <QMetaObject>

#include <algorithm>
#include <optional>

namespace kestrane::company
{

template <typename Item, typename Names>
class CompanyListCubit : public state::Cubit<CompanyListState<Item, Names>>
{
public:
    using State = CompanyListState<Item, Names>;

    ~CompanyListCubit() override { QObject::disconnect(m_companyConnection); }

    void close() override
    {
        if (this->isClosed())
            return;
        m_subscription.cancel();
        QObject::disconnect(m_companyConnection);
        state::Cubit<State>::close();
    }

    // Whether a live list is subscribed (tests).
    bool subscribed() const { return m_subscription.isActive(); }

protected:
    CompanyListCubit(change_notifiers::CurrentCompany &currentCompany, int sortIndex)
        : state::Cubit<State>(State::initial())
        , m_currentCompany(currentCompany)
        , m_sortIndex(sortIndex)
    {
    }

    // Called by the final class once it is complete (the hooks below are virtual).
    void start()
    {
        this->emit(State::loading());
        onCompany();
        m_companyConnection = QObject::connect(&m_currentCompany,
            &state::ChangeNotifier::changed, this, [this] { onCompany(); });
    }

    // The live list of the company.
    virtual async::Stream<QList<Item>> listOf(const QString &companyId) = 0;
    // Whether the entry holds the search text (given in lower case).
    virtual bool matches(const Item &item, const QString &lowerSearch) const = 0;
    // The order of the sort column, ascending.
    virtual bool lessThan(const Item &a, const Item &b) const = 0;

    const QString &search() const { return m_search; }
    bool ascending() const { return m_ascending; }

private:
    void onCompany()
    {
        if (this->isClosed())
            return;
        m_company = m_currentCompany.value();
        if (m_followedId && *m_followedId == m_company.id) {
            // Only the company's record changed: the list stays (or is still to come).
            if (m_listed)
                emitState();
            return;
        }
        m_followedId = m_company.id;
        m_subscription.cancel();
        m_listed = false;
        m_all.clear();
        m_shown.clear();
        if (m_company.id.isEmpty()) {
            // No company: no list to ask for ("companies//users" is no path).
            m_listed = true;
            emitState();
            return;
        }
        this->emit(State::loading());
        m_subscription = listOf(m_company.id).listen([this](const QList<Item> &list) {
            m_all = list;
            m_shown = sorted(filtered(m_all));
            m_listed = true;
            emitState();
        });
    }

    QList<Item> filtered(const QList<Item> &list) const
    {
        if (m_search.isEmpty())
            return list;
        const QString lower = m_search.toLower();
        QList<Item> out;
        for (const Item &item : list)
            if (matches(item, lower))
                out.append(item);
        return out;
    }

    QList<Item> sorted(QList<Item> list) const
    {
        std::stable_sort(list.begin(), list.end(),
            [this](const Item &a, const Item &b) { return lessThan(a, b); });
        if (!m_ascending)
            std::reverse(list.begin(), list.end());
        return list;
    }

    void emitState()
    {
        typename State::Loaded loaded;
        loaded.company = m_company;
        loaded.items = m_shown;
        loaded.sortIndex = m_sortIndex;
        loaded.ascending = m_ascending;
        loaded.search = m_search;
        loaded.selectedIds = m_selected;
        this->emit(State::loaded(std::move(loaded)));
    }

    change_notifiers::CurrentCompany &m_currentCompany;
    Company m_company;
    // The company id whose list is followed.
    std::optional<QString> m_followedId;
    // Whether m_all is the list of m_company.
    bool m_listed = false;
    QString m_search;
    int m_sortIndex = 0;
    bool m_ascending = true;
    QList<Item> m_all;
    QList<Item> m_shown;
    QSet<QString> m_selected;
    async::Subscription m_subscription;
    QMetaObject::Connection m_companyConnection;
};

} // namespace kestrane::company
