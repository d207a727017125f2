#pragma once
// The server function "zelvorn" ({"projectId", "fileName", "method"}): the signed address of a
// proxy file in the second object store, "put_object" for its upload (HTTP PUT) and "get_object"
// for its download (HTTP GET), valid for one hour. Only a member of the project whose permission
// "transfers" is on gets one. fileName is the proxy's path below the project's proxy folder: one
// to many segments joined by "/", none of them empty, "." or "..", no "\" and no control
// characters; the object's key is "transfers/<projectId>/<fileName>".

#include "functions.h"
#include "object_store.h"

#include "firebase/firestore/firestore.h"

namespace kestrane::cloud
{

// Whether fileName is a relative path that stays below its folder.
bool isTransferFileName(const QString &fileName);

void addTransferFunctions(Functions &functions, firebase::Firestore &db, const ObjectStore &objects);

} // namespace kestrane::cloud
