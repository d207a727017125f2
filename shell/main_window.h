#pragma once
// The main window: it hosts the embedded view that runs the application logic, and it is its own
// delegate, so that closing it asks the application to quit (through the quit confirmation)
// instead of closing.

#include "application.h"
#include "embedding/embedded_view.h"

#include <QQuickWindow>
#include <QRect>

#include <memory>

namespace kestrane::shell
{

class MainWindow : public QQuickWindow
{
    Q_OBJECT
public:
    // contentRect: the window's initial frame; application: where closing sends the request to
    // terminate; entry: the logic's entry point, which the embedded view runs.
    MainWindow(const QRect &contentRect, Application &application, embedding::EntryPoint entry);
    ~MainWindow() override;

    // Sets the window up once it is made: the embedded view, its plugins, the window's delegate.
    void awakeFromNib();

    // Asks the application to terminate and answers false: the window itself never closes.
    bool windowShouldClose();

    embedding::EmbeddedView *viewController() const { return m_viewController.get(); }

    // When the program ends: the view goes first, and with it what the logic made (it disposes
    // its providers as its view goes); the window itself stays until main returns.
    void releaseViewController();

protected:
    bool event(QEvent *event) override;
    // After the content: an Escape that no item took leaves the window's full screen.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Logs once when the first frame that shows the application's page (not the launch screen)
    // is on screen; with KESTRANE_QUIT_AT_FIRST_FRAME set the program then quits (the launch
    // benchmark measures with it).
    void reportFirstPageFrame();

    Application &m_application;
    embedding::EntryPoint m_entry;
    std::unique_ptr<embedding::EmbeddedView> m_viewController;
    bool m_isOwnDelegate = false;
};

} // namespace kestrane::shell
