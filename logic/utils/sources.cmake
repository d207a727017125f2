# The document store's value types (firebase/firestore/value_types.h) and the other platform
# headers, also when a build leaves some platform libraries out.
target_include_directories(App PUBLIC ${PROJECT_SOURCE_DIR}/platform)
# The QML type registration of App includes the headers of QML_ELEMENT types by file name only.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qml)
