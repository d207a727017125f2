# The QML type registration of App includes the headers of QML_ELEMENT types by file name only.
target_include_directories(App PRIVATE ${CMAKE_CURRENT_LIST_DIR}/qml)
