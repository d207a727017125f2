#pragma once
// The states of the company's list holders (its projects, its users): initial, loading, and the
// list prepared for a table with its search text, sort column, direction and selection.

#include "features/company/company.h"
#include "state/closed_state.h"
#include "utils/text_form.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <variant>

namespace kestrane::company
{

// Names is a struct with the text form's names: kState ("CompanyState"), kItems ("projects") and
// kSelected ("selectedProjectIds").
template <typename Item, typename Names>
struct CompanyListState : state::ClosedState<CompanyListState<Item, Names>> {
    using Initial = state::Initial;
    using Loading = state::Loading;
    // The list is handed out read-only (a const member of an immutable state).
    struct Loaded {
        Company company;
        QList<Item> items;
        int sortIndex = 0;
        bool ascending = true;
        QString search;
        QSet<QString> selectedIds;
        bool operator==(const Loaded &) const = default;
    };

    using Variant = std::variant<Initial, Loading, Loaded>;
    Variant value;

    static CompanyListState initial() { return { {}, Initial {} }; }
    static CompanyListState loading() { return { {}, Loading {} }; }
    static CompanyListState loaded(Loaded loaded) { return { {}, std::move(loaded) }; }

    // "CompanyState.initial()", "CompanyState.loading()", "CompanyState.loaded(company: ...,
    // projects: [...], sortIndex: 0, ascending: true, search: , selectedProjectIds: {})".
    QString toString() const
    {
        const QString name = QLatin1String(Names::kState);
        if (this->template is<Initial>())
            return name + QStringLiteral(".initial()");
        if (this->template is<Loading>())
            return name + QStringLiteral(".loading()");
        const Loaded &s = *this->template as<Loaded>();
        QStringList ids(s.selectedIds.begin(), s.selectedIds.end());
        std::sort(ids.begin(), ids.end());
        return name + QStringLiteral(".loaded(company: ") + s.company.toString()
            + QStringLiteral(", ") + QLatin1String(Names::kItems) + QStringLiteral(": ")
            + utils::textOf(s.items) + QStringLiteral(", sortIndex: ") + QString::number(s.sortIndex)
            + QStringLiteral(", ascending: ") + utils::textOf(s.ascending)
            + QStringLiteral(", search: ") + s.search + QStringLiteral(", ")
            + QLatin1String(Names::kSelected) + QStringLiteral(": {")
            + ids.join(QStringLiteral(", ")) + QStringLiteral("})");
    }
    bool operator==(const CompanyListState &) const = default;
};

} // namespace kestrane::company
