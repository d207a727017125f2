#pragma once
// State holders.
//
// A Cubit<State> holds one current state. emit() replaces it and tells listeners, but only when
// the new state differs by value from the current one: listeners see every distinct state once.
// close() ends the holder: its stream is done and later emits are ignored. A holder is closed when
// destroyed.
//
// Listeners may use the stream (stream(); the current state is not replayed, only later changes)
// or the Qt signal stateChanged() of the QObject base, which QML faces connect to.

#include "async/stream.h"

#include <QObject>

#include <utility>

namespace kestrane::state
{

// The non-template QObject part of every Cubit.
class CubitBase : public QObject
{
    Q_OBJECT
public:
    explicit CubitBase(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    bool isClosed() const { return m_closed; }

Q_SIGNALS:
    // The state changed; read it with state().
    void stateChanged();
    // The holder was closed.
    void closed();

protected:
    void markClosed()
    {
        if (m_closed)
            return;
        m_closed = true;
        Q_EMIT closed();
    }

private:
    bool m_closed = false;
};

template <typename State> class Cubit : public CubitBase
{
public:
    using state_type = State;

    explicit Cubit(State initialState, QObject *parent = nullptr)
        : CubitBase(parent)
        , m_state(std::move(initialState))
    {
    }
    ~Cubit() override { m_changes.close(); }

    const State &state() const { return m_state; }

    // Every distinct state emitted from now on, until close().
    async::Stream<State> stream() const { return m_changes.stream(); }

    // Sets a new state when it differs from the current one and tells the listeners. Ignored
    // after close().
    void emit(State newState)
    {
        if (isClosed() || newState == m_state)
            return;
        m_state = std::move(newState);
        Q_EMIT stateChanged();
        m_changes.add(m_state);
    }

    // Ends the holder. Subclasses that own subscriptions or timers release them here and then
    // call Cubit::close(). Calling it again does nothing.
    virtual void close()
    {
        if (isClosed())
            return;
        markClosed();
        m_changes.close();
    }

private:
    State m_state;
    async::StreamController<State> m_changes;
};

} // namespace kestrane::state
