/*
 * Keeps the default app in one function-local slot, filled either by initializeApp or, when nobody
 * called it, by the first defaultApp. Because defaultApp fills the slot, options given to
 * initializeApp afterwards meet the checks for an existing app.
 */
#include "firebase/core/firebase_app.h"

#include <stdexcept>

namespace kestrane::firebase
{
namespace
{

std::unique_ptr<FirebaseApp> &defaultSlot()
{
    static std::unique_ptr<FirebaseApp> app;
    return app;
}

} // namespace

FirebaseApp::FirebaseApp(FirebaseOptions options, std::shared_ptr<http::HttpClient> http)
    : m_options(std::move(options))
    , m_http(std::move(http))
{
    if (!m_http)
        m_http = std::make_shared<http::HttpClient>();
}

FirebaseApp &FirebaseApp::initializeApp(FirebaseOptions options)
{
    auto &slot = defaultSlot();
    if (slot) {
        // Equal options give back the existing app even when it is in use, so a repeated start-up
        // call does no harm.
        if (slot->m_options == options)
            return *slot;
        if (slot->m_used)
            throw std::logic_error(
                "The default cloud app is in use and cannot be initialised again");
    }
    // Assigning destroys any earlier app, and references to it end here; hence the m_used check
    // first.
    slot = std::make_unique<FirebaseApp>(std::move(options));
    return *slot;
}

FirebaseApp &FirebaseApp::defaultApp()
{
    auto &slot = defaultSlot();
    if (!slot)
        slot = std::make_unique<FirebaseApp>(FirebaseOptions::currentPlatform());
    return *slot;
}

bool FirebaseApp::isInitialized()
{
    return defaultSlot() != nullptr;
}

} // namespace kestrane::firebase
