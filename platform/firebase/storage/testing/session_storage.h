#pragma once
// For tests against the local stack: an object-storage client of a test's cloud app whose calls
// carry the ID token of that app's session.
//
//   KESTRANE_REQUIRE_LOCAL_STACK();
//   test_support::CloudApp cloud;
//   const QString uid = cloud.signUp(u"storage"_qs);
//   std::unique_ptr<firebase::FirebaseStorage> storage = test_support::sessionStorage(cloud);

#include "firebase/auth/testing/local_cloud_app.h"
#include "firebase/storage/firebase_storage.h"

#include <memory>

namespace kestrane::test_support
{

inline std::unique_ptr<firebase::FirebaseStorage> sessionStorage(const CloudApp &cloud)
{
    firebase::StorageOptions options = firebase::StorageOptions::forApp(*cloud.app);
    options.tokenProvider = cloud.auth->tokenProvider();
    return std::make_unique<firebase::FirebaseStorage>(*cloud.app, options);
}

} // namespace kestrane::test_support
