#pragma once
// The cloud app: its options and the HTTP client its REST services share.
//
//   FirebaseApp::initializeApp(FirebaseOptions::currentPlatform());   // once, at start-up
//   FirebaseApp &app = FirebaseApp::defaultApp();
//
// Services (authentication, functions, storage, messaging) take the app they belong to; their
// instance() functions give the one of the default app.

#include "firebase/core/app_options.h"
#include "http/http_client.h"

#include <QString>

#include <memory>

namespace kestrane::firebase
{

class FirebaseApp
{
public:
    // An app that is not the default one (tests). http, when given, is used for every REST call of
    // the app's services; else the app makes a client of its own.
    explicit FirebaseApp(FirebaseOptions options, std::shared_ptr<http::HttpClient> http = nullptr);

    const FirebaseOptions &options() const { return m_options; }
    http::HttpClient &http() const { return *m_http; }
    const std::shared_ptr<http::HttpClient> &sharedHttp() const { return m_http; }

    // Makes the default app; a second call with other options replaces the options of the
    // default app only when no service has been made from it yet (std::logic_error otherwise).
    static FirebaseApp &initializeApp(FirebaseOptions options);
    // The default app: the one initializeApp made, else one with the current platform's options.
    static FirebaseApp &defaultApp();
    static bool isInitialized();

    // Services mark the app as used when they are made from it.
    void markUsed() { m_used = true; }

private:
    FirebaseOptions m_options;
    std::shared_ptr<http::HttpClient> m_http;
    bool m_used = false;
};

} // namespace kestrane::firebase
