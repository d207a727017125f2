#pragma once
// Test helper: every state a state holder emits from now on, in order.
//
//   test_support::StateLog log(cubit);
//   ...
//   EXPECT_EQ(log.states, (QList<ProjectsState> { ProjectsState::loadInProgress() }));

#include "state/cubit.h"

#include <QList>
#include <QObject>

namespace kestrane::test_support
{

template <typename Holder> struct StateLog {
    explicit StateLog(Holder &cubit)
    {
        QObject::connect(&cubit, &state::CubitBase::stateChanged, &cubit,
            [this, &cubit] { states.append(cubit.state()); });
    }
    QList<typename Holder::state_type> states;
};

} // namespace kestrane::test_support
