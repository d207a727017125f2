#pragma once
// The states of a bin's state holder: initial, loaded, playing and playingFullscreen.

#include "features/bins/bin.h"
#include "features/bins/movie_clip.h"
#include "features/bins/page_controller.h"
#include "state/closed_state.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace kestrane::bins
{

struct BinState : state::ClosedState<BinState> {
    using Initial = state::Initial;
    struct Loaded {
        Bin bin;
        QList<MovieClip> clips;
        bool operator==(const Loaded &) const = default;
    };
    // The page controller is the one object of the state holder; it is compared by identity.
    struct Playing {
        Bin bin;
        QList<MovieClip> clips;
        std::shared_ptr<PageController> pageController;
        bool operator==(const Playing &) const = default;
    };
    struct PlayingFullscreen {
        Bin bin;
        QList<MovieClip> clips;
        std::shared_ptr<PageController> pageController;
        bool operator==(const PlayingFullscreen &) const = default;
    };

    using Variant = std::variant<Initial, Loaded, Playing, PlayingFullscreen>;
    Variant value;

    static BinState initial() { return { {}, Initial {} }; }
    static BinState loaded(Bin bin, QList<MovieClip> clips)
    {
        return { {}, Loaded { std::move(bin), std::move(clips) } };
    }
    static BinState playing(
        Bin bin, QList<MovieClip> clips, std::shared_ptr<PageController> pageController)
    {
        return { {}, Playing { std::move(bin), std::move(clips), std::move(pageController) } };
    }
    static BinState playingFullscreen(
        Bin bin, QList<MovieClip> clips, std::shared_ptr<PageController> pageController)
    {
        return { {},
            PlayingFullscreen { std::move(bin), std::move(clips), std::move(pageController) } };
    }

    // One handler per named state.
    template <typename R, typename I, typename L, typename P, typename F>
    R when(I &&initial, L &&loaded, P &&playing, F &&playingFullscreen) const
    {
        return std::visit(
            [&](const auto &s) -> R {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Initial>)
                    return initial();
                else if constexpr (std::is_same_v<S, Loaded>)
                    return loaded(s.bin, s.clips);
                else if constexpr (std::is_same_v<S, Playing>)
                    return playing(s.bin, s.clips, s.pageController);
                else
                    return playingFullscreen(s.bin, s.clips, s.pageController);
            },
            value);
    }

    // The bin and clips of the three states that carry them; null in initial.
    const Bin *bin() const;
    const QList<MovieClip> *clips() const;
    // The page controller of playing and playingFullscreen; null otherwise.
    PageController *pageController() const;

    // The same named state with another bin and clips (playing states keep their controller);
    // initial stays initial.
    BinState copyWith(Bin bin, QList<MovieClip> clips) const;

    QString toString() const;
    bool operator==(const BinState &) const = default;
};

size_t qHash(const BinState &state, size_t seed = 0);

} // namespace kestrane::bins
