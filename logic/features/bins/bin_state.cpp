/*
 * Reads, rebuilds, prints and hashes a bin state by visiting the variant it holds. bin(), clips()
 * and pageController() hand out pointers into that state, null where it has no such part, and the
 * hash is built on these three. copyWith() makes a new state instead: it keeps the alternative and
 * shares the page controller with the old one.
 */
#include "features/bins/bin_state.h"

#include "utils/text_form.h"

#include <QHashFunctions>

namespace kestrane::bins
{
namespace
{

// Joins several lambdas into one visitor. On an equal match a plain lambda wins over a generic
// one, so the handler for Initial is taken before the `auto` handler, which would not compile for
// a state without a bin.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

QString controllerText(const std::shared_ptr<PageController> &controller)
{
    return controller ? controller->toString() : QStringLiteral("null");
}

} // namespace

const Bin *BinState::bin() const
{
    return std::visit(Overloaded { [](const Initial &) -> const Bin * { return nullptr; },
                          [](const auto &s) -> const Bin * { return &s.bin; } },
        value);
}

const QList<MovieClip> *BinState::clips() const
{
    return std::visit(
        Overloaded { [](const Initial &) -> const QList<MovieClip> * { return nullptr; },
            [](const auto &s) -> const QList<MovieClip> * { return &s.clips; } },
        value);
}

PageController *BinState::pageController() const
{
    // The shared pointer keeps the ownership. A playing state built with a null controller gives
    // null here too, so null alone does not prove that nothing is playing.
    if (const auto *p = as<Playing>())
        return p->pageController.get();
    if (const auto *p = as<PlayingFullscreen>())
        return p->pageController.get();
    return nullptr;
}

BinState BinState::copyWith(Bin bin, QList<MovieClip> clips) const
{
    // One visit runs one handler, so bin and clips are moved at most once although three lambdas
    // name them. For Initial both are dropped.
    return std::visit(
        Overloaded {
            [](const Initial &) { return BinState::initial(); },
            [&](const Loaded &) { return BinState::loaded(std::move(bin), std::move(clips)); },
            [&](const Playing &s) {
                return BinState::playing(std::move(bin), std::move(clips), s.pageController);
            },
            [&](const PlayingFullscreen &s) {
                return BinState::playingFullscreen(
                    std::move(bin), std::move(clips), s.pageController);
            },
        },
        value);
}

QString BinState::toString() const
{
    return std::visit(
        Overloaded {
            [](const Initial &) { return QStringLiteral("BinState.initial()"); },
            [](const Loaded &s) {
                return QStringLiteral("BinState.loaded(bin: ") + s.bin.toString()
                    + QStringLiteral(", clips: ") + utils::textOf(s.clips) + QLatin1Char(')');
            },
            [](const Playing &s) {
                return QStringLiteral("BinState.playing(bin: ") + s.bin.toString()
                    + QStringLiteral(", clips: ") + utils::textOf(s.clips)
                    + QStringLiteral(", pageController: ") + controllerText(s.pageController)
                    + QLatin1Char(')');
            },
            [](const PlayingFullscreen &s) {
                return QStringLiteral("BinState.playingFullscreen(bin: ") + s.bin.toString()
                    + QStringLiteral(", clips: ") + utils::textOf(s.clips)
                    + QStringLiteral(", pageController: ") + controllerText(s.pageController)
                    + QLatin1Char(')');
            },
        },
        value);
}

size_t qHash(const BinState &state, size_t seed)
{
    // The index goes in first, so Loaded and Playing with the same bin and clips start from
    // different seeds.
    seed = qHashMulti(seed, state.value.index());
    // bin() and clips() are null in the same single case, Initial, so this check also covers the
    // dereference of clips().
    if (const Bin *bin = state.bin()) {
        seed = qHash(*bin, seed);
        for (const MovieClip &clip : *state.clips())
            seed = qHash(clip, seed);
    }
    return qHashMulti(seed, static_cast<const void *>(state.pageController()));
}

} // namespace kestrane::bins
