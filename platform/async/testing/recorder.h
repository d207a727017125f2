/*
 * Turns a stream's callbacks into one ordered list of strings, so that a test compares a whole run
 * with a single expected list. Values, errors and the end all go through the same recording step,
 * which adds the time passed since the recorder was built. The callbacks hold a pointer to the
 * recorder, so it must outlive the subscription and stay where it is. A second helper takes the
 * place of the process-wide uncaught-error handler and puts the previous one back when it is
 * destroyed.
 */
#pragma once
// Test helper: records a stream's events as short texts ("1", "error: boom", "done"), each with
// the fake time at which it arrived when a clock is given ("1@200" in milliseconds since start).

#include "async/clock.h"
#include "async/error_text.h"
#include "async/stream.h"

#include <QString>

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrane::test_support
{

template <typename T> std::string describeValue(const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value.toStdString();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Streaming keeps the text short: 0.5 gives "0.5", where std::to_string would give
        // "0.500000".
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        // Any other type is taken as a range and described item by item, so a vector of 1 and 2
        // becomes "[1,2]"; nested ranges recurse.
        std::string text = "[";
        for (const auto &item : value)
            text += (text.size() > 1 ? "," : "") + describeValue(item);
        return text + "]";
    }
}

inline std::string describeErrorText(std::exception_ptr error)
{
    return "error: " + async::describeError(error).text.toStdString();
}

template <typename T> class Recorder
{
public:
    explicit Recorder(const async::Clock *clock = nullptr)
        : m_clock(clock)
        , m_start(clock ? clock->monotonicNow() : async::MonotonicTime())
    {
    }

    async::Subscription listenTo(const async::Stream<T> &stream)
    {
        return stream.listen([this](const T &v) { record(describeValue(v)); },
            [this](std::exception_ptr e) { record(describeErrorText(e)); },
            [this] { record("done"); });
    }

    const std::vector<std::string> &events() const { return m_events; }
    // Leaves the start time alone, so later events still count from construction.
    void clear() { m_events.clear(); }

private:
    void record(std::string text)
    {
        if (m_clock) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_clock->monotonicNow() - m_start);
            text += "@" + std::to_string(elapsed.count());
        }
        m_events.push_back(std::move(text));
    }

    // Not owned; it must outlive the recorder. Null leaves the time out of the texts.
    const async::Clock *m_clock;
    async::MonotonicTime m_start;
    std::vector<std::string> m_events;
};

// Collects errors given to the uncaught-error handler while it lives.
class UncaughtErrors
{
public:
    UncaughtErrors()
    {
        m_previous = async::setUncaughtErrorHandler([this](std::exception_ptr e) {
            m_texts.push_back(async::describeError(e).text.toStdString());
        });
    }
    ~UncaughtErrors() { async::setUncaughtErrorHandler(std::move(m_previous)); }
    // The installed handler captures this object's address, so a copy must not exist.
    UncaughtErrors(const UncaughtErrors &) = delete;
    UncaughtErrors &operator=(const UncaughtErrors &) = delete;

    const std::vector<std::string> &texts() const { return m_texts; }

private:
    async::UncaughtErrorHandler m_previous;
    std::vector<std::string> m_texts;
};

} // namespace kestrane::test_support
