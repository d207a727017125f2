#pragma once
// Modal alerts of the native program.
//
// An alert shows a message, an informative text and one or more buttons, and runs modally until
// the user answers. The answer is kAlertFirstButtonReturn for the first button,
// kAlertFirstButtonReturn + 1 for the second, and so on; 0 when the alert closed without a button.

#include <QString>
#include <QStringList>

namespace kestrane::shell
{

enum class AlertStyle { Warning, Informational, Critical };

struct AlertContent {
    AlertStyle style = AlertStyle::Warning;
    QString messageText;
    QString informativeText;
    QStringList buttons;
    bool operator==(const AlertContent &) const = default;
};

inline constexpr int kAlertFirstButtonReturn = 1000;

class IAlert
{
public:
    virtual ~IAlert() = default;
    // Shows the alert and returns the user's answer once it is closed.
    virtual int runModal(const AlertContent &content) = 0;
    // True while an alert of this presenter runs; the program's timers do not fire their work
    // while the user answers one.
    virtual bool isRunningModal() const = 0;
};

// The real alert: an application-modal message box (needs a QApplication).
class MessageBoxAlert final : public IAlert
{
public:
    int runModal(const AlertContent &content) override;
    bool isRunningModal() const override { return m_depth > 0; }

private:
    int m_depth = 0;
};

} // namespace kestrane::shell
